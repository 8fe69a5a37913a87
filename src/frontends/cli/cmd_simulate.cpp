// SPDX-License-Identifier: MIT
// chorvox simulate: the simulation's step and coupling rules without real time, exported as
// the calls and stimuli they produce.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "computations/sim_engine.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/errors.h"

namespace chorvox::cli {
namespace {

constexpr long long kMostSteps = 1'000'000'000;

struct SimulateOptions {
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  std::string steps;
  std::vector<std::string> couplingOnAt, couplingOffAt;
  std::string format = "json";
  std::string output;
};

// Output written as it is made, in pieces.
class Buffered {
 public:
  explicit Buffered(OutputFile& out) : out_(out) {}
  ~Buffered() = default;
  std::string& text() { return text_; }
  void MaybeFlush() {
    if (text_.size() >= kPiece) Flush();
  }
  void Flush() {
    out_.Write(text_);
    text_.clear();
  }

 private:
  static constexpr size_t kPiece = 1 << 16;
  OutputFile& out_;
  std::string text_;
};

// {"stepMs":..,"calls":[[step,animal],..],"stimuli":[[step,animal,phase],..]}: the calls and
// the stimuli are each one run of the deterministic step rule, so nothing is held back.
void WriteJson(const OscillatorPair& pair, long steps,
               const std::vector<CouplingSwitchAt>& switches, OutputFile& out) {
  nlohmann::ordered_json head;
  head["stepMs"] = SimStepMs(pair);
  Buffered b(out);
  b.text() = head.dump();
  b.text().pop_back();  // the closing brace; the arrays follow
  for (const bool stimuli : {false, true}) {
    b.text() += stimuli ? "],\"stimuli\":[" : ",\"calls\":[";
    bool first = true;
    SimulateSteps(pair, steps, switches, [&](const SimEvent& e) {
      if (e.stimulus != stimuli) return;
      std::string& t = b.text();
      t += first ? "[" : ",[";
      first = false;
      AppendInt(t, e.step);
      t += ',';
      AppendInt(t, e.animal);
      if (stimuli) {
        t += ',';
        AppendInt(t, e.phase);
      }
      t += ']';
      b.MaybeFlush();
    });
  }
  b.text() += "]}\n";
  b.Flush();
}

void WriteCsv(const OscillatorPair& pair, long steps, const std::vector<CouplingSwitchAt>& switches,
              OutputFile& out) {
  Buffered b(out);
  b.text() = "step,event,animal,phase\n";
  SimulateSteps(pair, steps, switches, [&](const SimEvent& e) {
    std::string& t = b.text();
    AppendInt(t, e.step);
    t += e.stimulus ? ",stimulus," : ",call,";
    AppendInt(t, e.animal);
    t += ',';
    if (e.stimulus) AppendInt(t, e.phase);
    t += '\n';
    b.MaybeFlush();
  });
  b.Flush();
}

std::vector<long> StepsOf(const char* option, const std::vector<std::string>& texts) {
  std::vector<long> steps;
  for (const std::string& t : texts) {
    steps.push_back(static_cast<long>(WholeOption(option, t, 0, kMostSteps)));
  }
  return steps;
}

int RunSimulate(const SimulateOptions& o) {
  const long steps = static_cast<long>(WholeOption("--steps", o.steps, 0, kMostSteps));
  const std::vector<CouplingSwitchAt> switches =
      MakeCouplingSchedule(StepsOf("--coupling-on-at", o.couplingOnAt),
                           StepsOf("--coupling-off-at", o.couplingOffAt), steps);
  const AnimalRecord a = OscillatorOption("--a", o.a, o.animalsFile);
  const AnimalRecord b = OscillatorOption("--b", o.b, o.animalsFile);
  const OscillatorPair pair = MakePair(a, b);
  OutputFile out(o.output);
  if (o.format == "csv") {
    WriteCsv(pair, steps, switches, out);
  } else {
    WriteJson(pair, steps, switches, out);
  }
  out.Finish();
  return 0;
}

}  // namespace

void RegisterSimulateCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<SimulateOptions>();
  CLI::App* cmd = app.add_subcommand(
      "simulate", "Run the chorusing simulation's step rules and export calls and stimuli");
  cmd->add_option("--animals", options->animalsFile, "Animal file")->capture_default_str();
  cmd->add_option("--a", options->a, "Oscillator A: record number or periodic:MS")->required();
  cmd->add_option("--b", options->b, "Oscillator B: record number or periodic:MS")->required();
  cmd->add_option("--steps", options->steps, "Number of simulation steps (0..1000000000)")
      ->required();
  cmd->add_option("--coupling-on-at", options->couplingOnAt,
                  "Switch the coupling on before this step (repeatable)");
  cmd->add_option("--coupling-off-at", options->couplingOffAt,
                  "Switch the coupling off before this step (repeatable)");
  cmd->add_option("--format", options->format, "Output format")
      ->check(CLI::IsMember({"json", "csv"}))
      ->capture_default_str();
  cmd->add_option("-o,--output", options->output, "Output file (default: standard output)")
      ->check(OutputPath());
  AddForceFlag(cmd);
  cmd->callback(
      [options, &exitCode] { exitCode = RunGuarded([&] { return RunSimulate(*options); }); });
}

}  // namespace chorvox::cli
