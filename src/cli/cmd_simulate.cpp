// chorvox simulate: the simulation's step and coupling rules without real time, exported as
// the calls and stimuli they produce.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/oscillator_args.h"
#include "platform/errors.h"
#include "simulation/sim_engine.h"

namespace chorvox::cli {
namespace {

struct SimulateOptions {
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  long steps = 0;
  std::vector<long> couplingOnAt, couplingOffAt;
  std::string format = "json";
  std::string output;
};

// Each call becomes [step, animal] and each stimulus [step, animal, phase], split by the event's
// flag; within each array the events keep the record's order.
std::string ToJson(const SimRecord& record) {
  nlohmann::ordered_json out;
  out["stepMs"] = record.stepMs;
  // Both arrays are created before the loop so that a run without events still exports them as []
  // instead of leaving the keys out.
  out["calls"] = nlohmann::ordered_json::array();
  out["stimuli"] = nlohmann::ordered_json::array();
  for (const SimEvent& e : record.events) {
    if (e.stimulus) {
      out["stimuli"].push_back({e.step, e.animal, e.phase});
    } else {
      out["calls"].push_back({e.step, e.animal});
    }
  }
  return out.dump() + "\n";
}

std::string ToCsv(const SimRecord& record) {
  std::ostringstream out;
  out << "step,event,animal,phase\n";
  for (const SimEvent& e : record.events) {
    // The braces turn the animal into an int, so that even a byte-sized type would print as a
    // number, not a character. A call leaves the phase column empty: step 12 of animal 1 gives
    // "12,call,1,".
    out << e.step << ',' << (e.stimulus ? "stimulus" : "call") << ',' << int{e.animal} << ',';
    if (e.stimulus) out << e.phase;
    out << '\n';
  }
  return out.str();
}

void WriteOutput(const std::string& text, const std::string& file) {
  if (file.empty() || file == "-") {
    std::cout << text << std::flush;
    return;
  }
  // Binary mode keeps the line ends as written on every platform; an existing file is truncated.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) ThrowIoError(file);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved at once, because the fclose below may overwrite errno.
  const int writeErrno = errno;
  // fclose comes first in the test, so the file is closed even after a short write, and a failure
  // that shows only when the buffer is flushed is still reported.
  if (std::fclose(f) != 0 || !written) ThrowIoError(file, written ? errno : writeErrno);
}

int RunSimulate(const SimulateOptions& o) {
  std::vector<CouplingSwitchAt> switches;
  // RunGuarded does not catch std::invalid_argument, so a bad schedule is rethrown as a usage
  // error, before the animal file is read.
  try {
    switches = MakeCouplingSchedule(o.couplingOnAt, o.couplingOffAt, o.steps);
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
  const AnimalRecord a = ResolveOscillatorArg(o.a, o.animalsFile);
  const AnimalRecord b = ResolveOscillatorArg(o.b, o.animalsFile);
  const OscillatorPair pair = MakePair(a, b);
  const SimRecord record = SimulateSteps(pair, o.steps, switches);
  WriteOutput(o.format == "csv" ? ToCsv(record) : ToJson(record), o.output);
  return 0;
}

}  // namespace

void RegisterSimulateCommand(CLI::App& app, int& exitCode) {
  // The parser fills these options after this function has returned; the callback's copy of the
  // shared pointer keeps them alive. exitCode is held by reference and must outlive the parse.
  auto options = std::make_shared<SimulateOptions>();
  CLI::App* cmd = app.add_subcommand(
      "simulate", "Run the chorusing simulation's step rules and export calls and stimuli");
  cmd->add_option("--animals", options->animalsFile, "Animal file")->capture_default_str();
  cmd->add_option("--a", options->a, "Oscillator A: record number or periodic:MS")->required();
  cmd->add_option("--b", options->b, "Oscillator B: record number or periodic:MS")->required();
  cmd->add_option("--steps", options->steps, "Number of simulation steps")
      ->required()
      ->check(CLI::Range(0L, 1'000'000'000L));
  cmd->add_option("--coupling-on-at", options->couplingOnAt,
                  "Switch the coupling on before this step (repeatable)");
  cmd->add_option("--coupling-off-at", options->couplingOffAt,
                  "Switch the coupling off before this step (repeatable)");
  cmd->add_option("--format", options->format, "Output format")
      ->check(CLI::IsMember({"json", "csv"}))
      ->capture_default_str();
  cmd->add_option("-o,--output", options->output, "Output file (default: standard output)");
  cmd->callback(
      [options, &exitCode] { exitCode = RunGuarded([&] { return RunSimulate(*options); }); });
}

}  // namespace chorvox::cli
