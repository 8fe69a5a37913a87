// analyze, sweep and range: the analyses of a pair of oscillators as JSON or CSV.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bifurcation/sweep.h"
#include "cli/commands.h"
#include "cli/oscillator_args.h"
#include "coupling/coupling_iteration.h"
#include "model/animal_file.h"
#include "model/range_defaults.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "prc/poincare.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// RunSweep's error text spells out these two limits, and the help of --steps spells out
// kMostSteps, so a change here must be repeated there.
constexpr double kSmallestFactor = 0.3;
constexpr double kLargestFactor = 2.0;
constexpr long kMostSteps = 100000;
constexpr long kMostJobs = 1024;
constexpr size_t kColumnsPerChunk = 4096;  // bounds the memory of very long sweeps

// The option texts as typed. An empty a or b means the option was not given, which Resolve
// reports; an empty output means standard output.
struct PairArgs {
  std::string animals = "TIERE.DAT";
  std::string a, b;
  std::string output;
};

// The options keep references into args, which must therefore live until parsing is over.
// barePeriodicB changes only the help text: whether a bare "periodic" is accepted depends on the
// flag the command passes to Resolve, and the two must agree.
void AddPairOptions(CLI::App* cmd, PairArgs& args, bool barePeriodicB) {
  cmd->add_option("--animals", args.animals, "Animal file (default TIERE.DAT)");
  cmd->add_option("--a", args.a, "Oscillator A: record number of the animal file, or periodic:MS");
  cmd->add_option("--b", args.b,
                  barePeriodicB ? "Oscillator B: record number, periodic:MS or periodic"
                                : "Oscillator B: record number, or periodic:MS");
  cmd->add_option("-o,--output", args.output, "Write to FILE instead of standard output");
}

AnimalRecord Resolve(const std::string& option, const std::string& value,
                     const std::string& animals, bool barePeriodic) {
  if (value.empty()) throw UsageError(option + " is required");
  // Only usage errors get the option's name put in front; other exceptions, such as one from
  // reading the animal file, pass through unchanged.
  try {
    return ResolveOscillatorArg(value, animals, barePeriodic);
  } catch (const UsageError& e) {
    throw UsageError(option + ": " + e.what());
  }
}

bool ParseLong(const std::string& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed: "12x" and "1e3" stop early and are refused, as are a leading
  // space or plus sign.
  return ec == std::errc() && ptr == end && !text.empty();
}

// Both bounds are allowed values, and the message repeats them.
long WholeOption(const std::string& option, const std::string& text, long lo, long hi) {
  long value = 0;
  if (!ParseLong(text, value) || value < lo || value > hi) {
    throw UsageError(option + ": '" + text + "' is not a whole number of " + std::to_string(lo) +
                     ".." + std::to_string(hi));
  }
  return value;
}

double RealOption(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts "inf" and "nan", which the finite test refuses; a value too large for a
  // double is reported through ec.
  if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) {
    throw UsageError(option + ": '" + text + "' is not a number");
  }
  return value;
}

// Shortest text that reads back as the same double.
void AppendReal(std::string& out, double value) {
  // The longest shortest-form double takes 24 characters, so the conversion can't run out of room
  // and ec needs no test.
  char buf[32];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ptr);
}

void AppendInt(std::string& out, long long value) {
  // A 64-bit integer takes at most 20 characters, sign included.
  char buf[24];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ptr);
}

// Standard output, or a file written through a temporary beside it that takes the file's
// name only when everything was written: a failed run never leaves a truncated file under
// the requested name. Long sweeps are written piece by piece as they are computed.
class OutputSink {
 public:
  // An empty path or "-" selects standard output. Otherwise the temporary is opened at once, so a
  // path that can't be written is reported before any computing starts; the message names the
  // requested file and not the temporary.
  explicit OutputSink(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_ == "-") {
      file_ = stdout;
      return;
    }
    temporary_ = path_ + ".part";
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (!file_) ThrowIoError(path_);
  }
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  ~OutputSink() {
    // Reached with an open file only when Finish was not called or an exception cut the run short;
    // the partial temporary is then deleted. Standard output is never closed here.
    if (file_ && file_ != stdout) {
      std::fclose(file_);
      std::remove(temporary_.c_str());
    }
  }

  void Write(std::string_view text) {
    // The stream is buffered, so a full disk may show up here or only when Finish closes the file.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
  }

  // Must be the last call on a sink that writes a file, since it gives up the stream. Without it
  // the destructor throws the output away.
  void Finish() {
    if (file_ == stdout) {
      if (std::fflush(stdout) != 0) ThrowIoError("standard output");
      return;
    }
    // fclose ends the stream even when it fails, so the pointer is cleared first to keep the
    // destructor from closing it again.
    FILE* f = std::exchange(file_, nullptr);
    if (std::fclose(f) != 0) {
      // Saved first because std::remove may overwrite errno.
      const int e = errno;
      std::remove(temporary_.c_str());
      ThrowIoError(path_, e);
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      const int e = errno;
      std::remove(temporary_.c_str());
      ThrowIoError(path_, e);
    }
  }

 private:
  [[noreturn]] void Fail() {
    ThrowIoError(file_ == stdout ? std::string("standard output") : path_);
  }

  std::string path_;
  std::string temporary_;
  FILE* file_ = nullptr;
};

void WriteOutput(const std::string& path, const std::string& text) {
  // If a write throws, the sink's destructor removes the temporary.
  OutputSink sink(path);
  sink.Write(text);
  sink.Finish();
}

// Entries from `from` up to but not including `to`, cut off at the end of the array, so a `to`
// that is too large does no harm.
template <typename T, size_t N>
Json FirstEntries(const std::array<T, N>& values, size_t from, size_t to) {
  Json a = Json::array();
  for (size_t i = from; i < to && i < N; ++i) a.push_back(values[i]);
  return a;
}

// ---- analyze ----

Json AnalyzeOscillator(const OscillatorPair& pair, uint8_t i) {
  const Oscillator& osc = pair[i];
  const auto steps = static_cast<size_t>(UsedSteps(osc.cycleSteps));
  // The iteration and the map must both be ready before the loop below, because IsCobwebStep
  // judges a step from the two together.
  LastReached lastReached;
  EntropyTable entropy{};
  int16_t iterations = 0;
  IterateCouplingMap(pair, i, lastReached, entropy, iterations);
  PoincareMap map;
  BuildPoincareMap(pair, i, map);
  Json cobweb = Json::array();
  Json deviation = Json::array();
  // The two lists differ in shape: cobweb holds the numbers of the steps that qualify, while
  // deviation has one entry for each used step, so its index is the step.
  for (size_t s = 0; s < steps; ++s) {
    if (IsCobwebStep(lastReached, iterations, map, static_cast<int>(s))) cobweb.push_back(s);
    deviation.push_back(CycleDeviationSteps(osc, static_cast<uint16_t>(s)));
  }
  Json o;
  // The record's texts are CP437, and the JSON library throws on strings that aren't valid UTF-8,
  // so they are converted first.
  o["number"] = Utf8FromCp437(osc.animal.number);
  o["intensity"] = Utf8FromCp437(osc.animal.intensity);
  o["cycleLength"] = osc.animal.cycleLength;
  o["discontinuity"] = osc.animal.discontinuity;
  o["prcBefore"] = FirstEntries(osc.animal.prcBefore, 0, 4);
  o["prcAfter"] = FirstEntries(osc.animal.prcAfter, 0, 4);
  o["cycleSteps"] = osc.cycleSteps;
  o["jumpStep"] = osc.jumpStep;
  // This table and lastReached are given at full length, beyond the used steps; poincareMap and
  // cycleDeviation stop at the used steps.
  o["response"] = FirstEntries(osc.response, 0, kMaxPhaseSteps);
  o["lastReached"] = FirstEntries(lastReached, 0, kMaxPhaseSteps);
  // Entry 0 is left out and the end is exclusive: 3 iterations give entries 1 to 4.
  o["entropy"] = FirstEntries(entropy, 1, static_cast<size_t>(iterations) + 2);
  o["iterationsToEquilibrium"] = iterations;
  o["poincareMap"] = FirstEntries(map, 0, steps);
  o["cobwebSteps"] = std::move(cobweb);
  o["cycleDeviation"] = std::move(deviation);
  return o;
}

int RunAnalyze(const PairArgs& args) {
  // Neither oscillator may be a bare "periodic" here, unlike B in the other two commands.
  const AnimalRecord a = Resolve("--a", args.a, args.animals, false);
  const AnimalRecord b = Resolve("--b", args.b, args.animals, false);
  const OscillatorPair pair = MakePair(a, b);
  Json doc;
  doc["oscillators"] = Json::array({AnalyzeOscillator(pair, 1), AnalyzeOscillator(pair, 2)});
  WriteOutput(args.output, doc.dump() + "\n");
  return 0;
}

// ---- range ----

// B as the computations see it: a periodic B runs at A's cycle length.
AnimalRecord RangeB(const AnimalRecord& a, AnimalRecord b) {
  // The number "C" marks a periodic B. Only the returned copy changes, so the caller keeps the
  // record as it was resolved.
  if (b.number == "C") b.cycleLength = a.cycleLength;
  return b;
}

// An empty problem text means that a check passed. The records are checked singly before the pair,
// and the first problem found is the one reported.
void CheckAnimals(const AnimalRecord& a, const AnimalRecord& b) {
  if (const std::string p = AnimalProblem(a); !p.empty()) throw UsageError("oscillator A: " + p);
  if (const std::string p = AnimalProblem(b); !p.empty()) throw UsageError("oscillator B: " + p);
  if (const std::string p = PairProblem(a, b); !p.empty()) throw UsageError(p);
}

int RunRange(const PairArgs& args) {
  const AnimalRecord a = Resolve("--a", args.a, args.animals, false);
  const AnimalRecord b = Resolve("--b", args.b, args.animals, true);
  // The check sees B at the cycle length it would run at, while ComputeRangeDefaults gets the
  // record as resolved.
  CheckAnimals(a, RangeB(a, b));
  const RangeDefaults d = ComputeRangeDefaults(a, b);
  Json doc;
  doc["minFactor"] = d.minFactor;
  doc["maxFactor"] = d.maxFactor;
  doc["steps"] = d.steps;
  WriteOutput(args.output, doc.dump() + "\n");
  return 0;
}

// ---- sweep ----

struct SweepArgs {
  // The numeric options stay text, so that an empty one can be told from a typed 0 and a bad one
  // gets this file's own message.
  PairArgs pair;
  std::string kind = "phase";
  std::string minFactor, maxFactor, steps;
  std::string format = "json";
  std::string jobs;
};

SweepKind ParseKind(const std::string& kind) {
  if (kind == "phase") return SweepKind::kPhase;
  if (kind == "cycle") return SweepKind::kCycle;
  if (kind == "oscillatorA") return SweepKind::kOscillatorA;
  if (kind == "oscillatorB") return SweepKind::kOscillatorB;
  throw UsageError("--kind: '" + kind + "' is not one of phase, cycle, oscillatorA, oscillatorB");
}

// A default factor as the range dialog shows and accepts it: two decimals.
double AsDialogText(double factor) {
  // A factor of 0.756 becomes " 0.76" and is read back as 0.76; strtod skips the padding space.
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", factor);
  return std::strtod(text, nullptr);
}

void ComputeColumns(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                    uint32_t first, std::vector<SweepColumn>& columns, unsigned jobs) {
  // Workers draw column indices from this counter, so no two write the same element and no lock is
  // needed. Results land by index, so the order of the output doesn't depend on the number of
  // threads.
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // Each worker has its own scratch storage, because ComputeSweepColumn changes it and reuses
    // A's table from one column to the next.
    SweepWork pair;
    for (size_t i = next.fetch_add(1); i < columns.size(); i = next.fetch_add(1)) {
      // `first` turns the place within the chunk into the column number: place 5 of the second
      // chunk is column 4096 + 5 = 4101.
      ComputeSweepColumn(animals, plan, kind, first + static_cast<uint32_t>(i), pair, columns[i]);
    }
  };
  // More threads than columns would find nothing to do; with one or none the calling thread does
  // the work alone.
  const unsigned threads = std::min<size_t>(jobs, columns.size());
  if (threads <= 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  // The calling thread is a worker too, so the pool holds one fewer.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The workers use this function's locals and the caller's columns by reference, so they must
  // have ended before it returns.
  for (auto& t : pool) t.join();
}

// The text is put together by hand; the values are all integers, so nothing needs escaping. Entry
// k of equilibriumSteps and entry k of cycleDeviation belong together.
void AppendColumnJson(std::string& out, const SweepColumn& col) {
  out += "{\"j\":";
  AppendInt(out, col.j);
  out += ",\"cycleLengthB\":";
  AppendInt(out, col.cycleLengthB);
  out += ",\"oscillators\":[";
  // Only the counted oscillators and steps are valid: the columns are reused from chunk to chunk,
  // and entries past the counts may be left over from an earlier one.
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

// One row for each equilibrium step, each beginning with the column's own three values; an
// oscillator without such steps gets no row.
void AppendColumnCsv(std::string& out, const SweepColumn& col, uint16_t cycleLengthA) {
  std::string prefix;
  AppendInt(prefix, col.j);
  prefix += ',';
  AppendInt(prefix, col.cycleLengthB);
  prefix += ',';
  AppendReal(prefix, static_cast<double>(col.cycleLengthB) / cycleLengthA);
  prefix += ',';
  for (size_t i = 0; i < col.oscillatorCount; ++i) {
    const ColumnOscillator& o = col.oscillators[i];
    // Held as a double so that the divisions below aren't integer divisions. With 120 cycle steps,
    // step 30 and deviation -6 give phase 0.25 and relative cycle (120 - 6) / 120 = 0.95.
    const double steps = o.cycleSteps;
    for (size_t k = 0; k < o.count; ++k) {
      out += prefix;
      AppendInt(out, o.oscillator);
      out += ',';
      AppendInt(out, o.steps[k]);
      out += ',';
      AppendReal(out, o.steps[k] / steps);
      out += ',';
      AppendInt(out, o.deviation[k]);
      out += ',';
      AppendReal(out, (o.cycleSteps + o.deviation[k]) / steps);
      out += '\n';
    }
  }
}

int RunSweep(const SweepArgs& args) {
  const SweepKind kind = ParseKind(args.kind);
  const bool csv = args.format == "csv";
  if (!csv && args.format != "json") {
    throw UsageError("--format: '" + args.format + "' is not json or csv");
  }
  // hardware_concurrency may return 0 when the number is unknown, so at least one job is set.
  const unsigned jobs = args.jobs.empty()
                            ? std::max(1u, std::thread::hardware_concurrency())
                            : static_cast<unsigned>(WholeOption("--jobs", args.jobs, 1, kMostJobs));
  const long steps = args.steps.empty() ? 200 : WholeOption("--steps", args.steps, 1, kMostSteps);
  // The 0 only fills the gap until the defaults replace it below, once both records are known.
  double minFactor = args.minFactor.empty() ? 0 : RealOption("--min", args.minFactor);
  double maxFactor = args.maxFactor.empty() ? 0 : RealOption("--max", args.maxFactor);

  const AnimalRecord a = Resolve("--a", args.pair.a, args.pair.animals, false);
  const AnimalRecord b = Resolve("--b", args.pair.b, args.pair.animals, true);
  CheckAnimals(a, RangeB(a, b));
  // Only a bound that was left out takes its default, rounded to two decimals; a typed bound is
  // used exactly as given. The limits are tested afterwards and so apply to defaults too.
  if (args.minFactor.empty() || args.maxFactor.empty()) {
    const RangeDefaults d = ComputeRangeDefaults(a, b);
    if (args.minFactor.empty()) minFactor = AsDialogText(d.minFactor);
    if (args.maxFactor.empty()) maxFactor = AsDialogText(d.maxFactor);
  }
  if (minFactor < kSmallestFactor || maxFactor > kLargestFactor || !(minFactor < maxFactor)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "--min and --max must lie in 0.3..2 with --min below --max (they are %g and %g)",
                  minFactor, maxFactor);
    throw UsageError(text);
  }

  const SweepPlan plan =
      PlanSweep(a.cycleLength, minFactor, maxFactor, static_cast<uint32_t>(steps));
  // Rounding can carry the last column past cMax: A at 1000 ms, 0.5 to 1.5 and 150 steps give dC 7
  // and 143 columns, ending at 500 + 1001 = 1501 ms. The sum is 32-bit because the sweep's own
  // 16-bit lengths would wrap around unnoticed.
  const uint32_t lastLength = plan.cMin + uint32_t{plan.dC} * plan.columns;
  if (lastLength > 65535) throw UsageError("the sweep would pass B's longest cycle of 65535 ms");
  // B's length rises steadily with the column, so the two ends enclose the lengths of all the
  // columns between them.
  AnimalRecord shortest = b, longest = b;
  shortest.cycleLength = plan.cMin;
  longest.cycleLength = static_cast<uint16_t>(lastLength);
  CheckAnimals(a, shortest);
  CheckAnimals(a, longest);

  // Opened only after all the checks, so a refused request creates no temporary.
  OutputSink sink(args.pair.output);
  std::string out;
  if (csv) {
    out = "j,cycleLengthB,ratio,oscillator,step,phase,deviation,relativeCycle\n";
  } else {
    Json head;
    head["kind"] = args.kind;
    head["minFactor"] = minFactor;
    head["maxFactor"] = maxFactor;
    head["steps"] = steps;
    head["cMin"] = plan.cMin;
    head["cMax"] = plan.cMax;
    head["dC"] = plan.dC;
    head["columns"] = plan.columns;
    out = head.dump();
    // dump() without an indent ends in the closing brace; removing it leaves the object open, so
    // that the columns can be added as its last member while they are computed.
    out.pop_back();  // the closing brace; the data follow
    out += ",\"data\":[";
  }
  const AnimalPair animals{a, b};
  // `columns` counts the intervals, so j runs from 0 to columns inclusive, and a range of zero
  // width still gives one column.
  const size_t total = size_t{plan.columns} + 1;
  std::vector<SweepColumn> columns(std::min(total, kColumnsPerChunk));
  for (size_t first = 0; first < total; first += kColumnsPerChunk) {
    // The last chunk may be shorter. With a 16-bit column count there are at most 65536 columns,
    // or 16 chunks.
    columns.resize(std::min(kColumnsPerChunk, total - first));
    ComputeColumns(animals, plan, kind, static_cast<uint32_t>(first), columns, jobs);
    for (const SweepColumn& col : columns) {
      if (csv) {
        AppendColumnCsv(out, col, a.cycleLength);
      } else {
        // j counts through the whole sweep, so the comma also comes out right where one chunk
        // follows another.
        if (col.j > 0) out += ',';
        AppendColumnJson(out, col);
      }
    }
    // The first write also carries the header. Clearing afterwards keeps the text in memory down
    // to one chunk.
    sink.Write(out);
    out.clear();
  }
  if (!csv) out += "]}\n";
  // For CSV the text is empty here, and writing nothing counts as success.
  sink.Write(out);
  sink.Finish();
  return 0;
}

}  // namespace

// The callbacks run while the command line is being parsed, after this function has returned. They
// therefore share ownership of the argument structs that the options refer to, and exitCode must
// outlive the parsing. The code RunGuarded returns is the result of the command.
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
  sweep->add_option("--jobs", sweepArgs->jobs, "Threads (default: all cores)");
  sweep->callback(
      [sweepArgs, &exitCode] { exitCode = RunGuarded([&] { return RunSweep(*sweepArgs); }); });

  auto rangeArgs = std::make_shared<PairArgs>();
  CLI::App* range = app.add_subcommand("range", "Default sweep range for a pair, as JSON");
  AddPairOptions(range, *rangeArgs, true);
  range->callback(
      [rangeArgs, &exitCode] { exitCode = RunGuarded([&] { return RunRange(*rangeArgs); }); });
}

}  // namespace chorvox::cli
