// SPDX-License-Identifier: MIT
// analyze, sweep and range: the analyses of a pair of oscillators as JSON or CSV.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "computations/oscillator_analysis.h"
#include "computations/sweep.h"
#include "computations/sweep_parallel.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "model/animal_file.h"
#include "model/range_defaults.h"
#include "platform/cp437.h"
#include "platform/errors.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// The text is handed on in pieces of about this size, so its buffer never grows large.
constexpr size_t kOutputPieceBytes = 32 << 10;

// The option texts that analyze, sweep and range share. The oscillators stay text until a command
// runs; OscillatorOption then turns each one into a record.
struct PairArgs {
  std::string animals = "TIERE.DAT";
  std::string a, b;
  std::string output;
};

// CLI11 writes the parsed values into args by reference, so args must still be alive when the
// command line is parsed. barePeriodicB changes the help text alone: what is accepted is settled
// by the last argument of OscillatorOption in the Run functions, and the two have to agree.
void AddPairOptions(CLI::App* cmd, PairArgs& args, bool barePeriodicB) {
  cmd->add_option("--animals", args.animals, "Animal file (default TIERE.DAT)");
  cmd->add_option("--a", args.a, "Oscillator A: record number of the animal file, or periodic:MS");
  cmd->add_option("--b", args.b,
                  barePeriodicB ? "Oscillator B: record number, periodic:MS or periodic"
                                : "Oscillator B: record number, or periodic:MS");
  cmd->add_option("-o,--output", args.output, "Write to FILE instead of standard output")
      ->check(OutputPath());
  AddForceFlag(cmd);
}

// Copies the half-open span from..to, cut off at the array's size N. From 1 to 4 gives values[1],
// values[2] and values[3]; an empty span gives [] rather than null, since the result starts out as
// an array.
template <typename T, size_t N>
Json FirstEntries(const std::array<T, N>& values, size_t from, size_t to) {
  Json a = Json::array();
  for (size_t i = from; i < to && i < N; ++i) a.push_back(values[i]);
  return a;
}

// ---- analyze ----

Json OscillatorJson(const OscillatorPair& pair, uint8_t i) {
  const Oscillator& osc = pair[i];
  OscillatorAnalysis analysis;
  // The whole pair goes in, not osc alone, because the analysis is of oscillator i within its
  // pair.
  AnalyzeOscillator(pair, i, analysis);
  const auto steps = static_cast<size_t>(analysis.steps);
  Json o;
  // Animal texts are held in code page 437. They must become UTF-8 here, as the JSON library's
  // dump throws on bytes that are not valid UTF-8.
  o["number"] = Utf8FromCp437(osc.animal.number);
  o["intensity"] = Utf8FromCp437(osc.animal.intensity);
  o["cycleLength"] = osc.animal.cycleLength;
  o["discontinuity"] = osc.animal.discontinuity;
  o["prcBefore"] = FirstEntries(osc.animal.prcBefore, 0, 4);
  o["prcAfter"] = FirstEntries(osc.animal.prcAfter, 0, 4);
  o["cycleSteps"] = osc.cycleSteps;
  o["jumpStep"] = osc.jumpStep;
  // The response and lastReached tables are written up to kMaxPhaseSteps whatever this
  // oscillator's cycle, while the Poincaré map and the cycle deviation below stop at the
  // analysis's own step count.
  o["response"] = FirstEntries(osc.response, 0, kMaxPhaseSteps);
  o["lastReached"] = FirstEntries(analysis.lastReached, 0, kMaxPhaseSteps);
  // Index 0 is left out, so the first number in the JSON list is entropy[1].
  o["entropy"] = FirstEntries(analysis.entropy, 1, analysis.EntropyEnd());
  o["iterationsToEquilibrium"] = analysis.iterationsToEquilibrium;
  o["poincareMap"] = FirstEntries(analysis.poincareMap, 0, steps);
  o["cobwebSteps"] =
      FirstEntries(analysis.cobwebSteps, 0, static_cast<size_t>(analysis.cobwebCount));
  o["cycleDeviation"] = FirstEntries(analysis.cycleDeviation, 0, steps);
  return o;
}

// Both oscillators are resolved before the pair is made. The fourth argument of OscillatorOption
// is left at its default here, in step with the false that the registration passes to
// AddPairOptions.
int RunAnalyze(const PairArgs& args) {
  const AnimalRecord a = OscillatorOption("--a", args.a, args.animals);
  const AnimalRecord b = OscillatorOption("--b", args.b, args.animals);
  const OscillatorPair pair = MakePair(a, b);
  Json doc;
  // Oscillators are numbered from 1 in the pair but from 0 in the JSON list, so oscillators[0] is
  // oscillator 1.
  doc["oscillators"] = Json::array({OscillatorJson(pair, 1), OscillatorJson(pair, 2)});
  WriteOutputFile(args.output, doc.dump() + "\n");
  return 0;
}

// ---- range ----

int RunRange(const PairArgs& args) {
  const AnimalRecord a = OscillatorOption("--a", args.a, args.animals);
  const AnimalRecord b = OscillatorOption("--b", args.b, args.animals, true);
  // The check looks at what SweptB makes of B, not at b itself, because --b may here be a bare
  // periodic. The defaults below are still computed from b as given.
  CheckPair(a, SweptB(a, b));
  const RangeDefaults d = ComputeRangeDefaults(a, b);
  Json doc;
  doc["minFactor"] = d.minFactor;
  doc["maxFactor"] = d.maxFactor;
  doc["steps"] = d.steps;
  WriteOutputFile(args.output, doc.dump() + "\n");
  return 0;
}

// ---- sweep ----

struct SweepArgs {
  PairArgs pair;
  std::string kind = "phase";
  // Kept as text so that an option left out, which stays empty, can be told from a number that was
  // typed.
  std::string minFactor, maxFactor, steps;
  std::string format = "json";
  std::string jobs;
};

// Appends one column as a JSON object straight to the output buffer, without building a Json tree
// for it. Keys are fixed and values are integers, so nothing needs escaping. The comma between
// columns is left to the caller.
void AppendColumnJson(std::string& out, const SweepColumn& col) {
  out += "{\"j\":";
  AppendInt(out, col.j);
  out += ",\"cycleLengthB\":";
  AppendInt(out, col.cycleLengthB);
  out += ",\"oscillators\":[";
  for (size_t i = 0; i < col.oscillatorCount; ++i) {
    const ColumnOscillator& o = col.oscillators[i];
    if (i > 0) out += ',';
    out += "{\"oscillator\":";
    AppendInt(out, o.oscillator);
    out += ",\"cycleSteps\":";
    AppendInt(out, o.cycleSteps);
    out += ",\"iterationsToEquilibrium\":";
    AppendInt(out, o.iterationsToEquilibrium);
    out += ",\"equilibriumSteps\":[";
    // steps and deviation run in parallel, and only their first count entries are used. A count of
    // 0 gives two empty lists, so the oscillator still appears.
    for (size_t k = 0; k < o.count; ++k) {
      if (k > 0) out += ',';
      AppendInt(out, o.steps[k]);
    }
    out += "],\"cycleDeviation\":[";
    for (size_t k = 0; k < o.count; ++k) {
      if (k > 0) out += ',';
      AppendInt(out, o.deviation[k]);
    }
    out += "]}";
  }
  out += "]}";
}

// Writes one row for each point of each oscillator, so a column without points leaves no row at
// all, unlike in the JSON. The order of the fields must match the header line in RunSweep.
void AppendColumnCsv(std::string& out, const SweepColumn& col, uint16_t cycleLengthA) {
  std::string prefix;
  AppendInt(prefix, col.j);
  prefix += ',';
  AppendInt(prefix, col.cycleLengthB);
  prefix += ',';
  AppendReal(prefix, ColumnRatio(col.cycleLengthB, cycleLengthA));
  prefix += ',';
  for (size_t i = 0; i < col.oscillatorCount; ++i) {
    const ColumnOscillator& o = col.oscillators[i];
    for (size_t k = 0; k < o.count; ++k) {
      out += prefix;
      AppendInt(out, o.oscillator);
      out += ',';
      AppendInt(out, o.steps[k]);
      out += ',';
      // Phase and relative cycle are worked out from this oscillator's own cycleSteps. The CSV has
      // no cycleSteps field, whereas the JSON gives the integers and leaves this step to the
      // reader.
      AppendReal(out, PointPhase(o.steps[k], o.cycleSteps));
      out += ',';
      AppendInt(out, o.deviation[k]);
      out += ',';
      AppendReal(out, RelativeCycle(o.deviation[k], o.cycleSteps));
      out += '\n';
    }
  }
}

int RunSweep(const SweepArgs& args) {
  const SweepKind kind = SweepKindOption(args.kind);
  const bool csv = args.format == "csv";
  if (!csv && args.format != "json") {
    throw UsageError("--format: " + Quoted(args.format) + " is not json or csv");
  }
  const unsigned given = JobsOption(args.jobs);
  const long steps = SweepStepsOption(args.steps);
  const AnimalRecord a = OscillatorOption("--a", args.pair.a, args.pair.animals);
  const AnimalRecord b = OscillatorOption("--b", args.pair.b, args.pair.animals, true);
  const SweepRange range =
      ResolveSweepRange(a, b, args.minFactor, args.maxFactor, static_cast<uint32_t>(steps));
  const SweepPlan& plan = range.plan;
  // The default depends on the plan, so it can be chosen only after the range is resolved; 0 from
  // the option means that it was not given.
  const unsigned jobs = given > 0 ? given : DefaultSweepJobs(plan);

  // Opened only after the options are checked and the range is resolved, so a refused option does
  // not touch the output.
  OutputFile sink(args.pair.output);
  std::string out;
  out.reserve(2 * kOutputPieceBytes);
  if (csv) {
    out = "j,cycleLengthB,ratio,oscillator,step,phase,deviation,relativeCycle\n";
  } else {
    Json head;
    head["kind"] = args.kind;
    head["minFactor"] = range.minFactor;
    head["maxFactor"] = range.maxFactor;
    // steps is the number asked for, while columns below is the number the plan has.
    head["steps"] = steps;
    head["cMin"] = plan.cMin;
    head["cMax"] = plan.cMax;
    head["dC"] = plan.dC;
    head["columns"] = plan.columns;
    // The head is dumped as a complete object and then reopened: {"columns":5} becomes
    // {"columns":5,"data":[ and the "]}" after the sweep closes both again.
    out = head.dump();
    out.pop_back();  // the closing brace; the data follow
    out += ",\"data\":[";
  }
  std::vector<SweepColumn> scratch;
  // The callback needs the runs one at a time and in rising j: it appends to a single buffer
  // without a lock, and its comma test takes column 0 to come first.
  ForEachSweepRun(AnimalPair{a, b}, plan, kind, jobs, scratch,
                  [&](std::span<const SweepColumn> columns) {
                    for (const SweepColumn& col : columns) {
                      if (csv) {
                        AppendColumnCsv(out, col, a.cycleLength);
                      } else {
                        if (col.j > 0) out += ',';
                        AppendColumnJson(out, col);
                      }
                      // Tested after a whole column, so the buffer can pass the limit by up to one
                      // column: at 32767 bytes nothing is written yet, and the next column is
                      // added first.
                      if (out.size() >= kOutputPieceBytes) {
                        sink.Write(out);
                        out.clear();
                      }
                    }
                  });
  if (!csv) out += "]}\n";
  // Hands on what is left since the last full piece; Finish has to come after it.
  sink.Write(out);
  sink.Finish();
  return 0;
}

}  // namespace

// The callbacks run during parsing, after this function has returned. Each one therefore holds a
// shared pointer to its arguments, and exitCode, held by reference, must outlive the parse. A
// callback runs only for the subcommand that was given.
void RegisterAnalyzeCommands(CLI::App& app, int& exitCode) {
  auto analyzeArgs = std::make_shared<PairArgs>();
  CLI::App* analyze =
      app.add_subcommand("analyze", "Response tables, coupled iteration and Poincaré maps as JSON");
  AddPairOptions(analyze, *analyzeArgs, false);
  analyze->callback([analyzeArgs, &exitCode] {
    exitCode = RunGuarded([&] { return RunAnalyze(*analyzeArgs); });
  });

  auto sweepArgs = std::make_shared<SweepArgs>();
  CLI::App* sweep = app.add_subcommand("sweep", "Bifurcation sweep of B's cycle length");
  AddPairOptions(sweep, sweepArgs->pair, true);
  sweep->add_option("--kind", sweepArgs->kind, "phase, cycle, oscillatorA or oscillatorB");
  sweep->add_option("--min", sweepArgs->minFactor, "Smallest cycle length of B, times A's");
  sweep->add_option("--max", sweepArgs->maxFactor, "Largest cycle length of B, times A's");
  sweep->add_option("--steps", sweepArgs->steps, "Requested number of steps (1..100000)");
  sweep->add_option("--format", sweepArgs->format, "json or csv");
  sweep->add_option("--jobs", sweepArgs->jobs,
                    "Threads (default: one per 1024 columns, at most all cores)");
  sweep->callback(
      [sweepArgs, &exitCode] { exitCode = RunGuarded([&] { return RunSweep(*sweepArgs); }); });

  auto rangeArgs = std::make_shared<PairArgs>();
  CLI::App* range = app.add_subcommand("range", "Default sweep range for a pair, as JSON");
  AddPairOptions(range, *rangeArgs, true);
  range->callback(
      [rangeArgs, &exitCode] { exitCode = RunGuarded([&] { return RunRange(*rangeArgs); }); });
}

}  // namespace chorvox::cli
