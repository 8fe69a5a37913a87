// SPDX-License-Identifier: MIT
// chorvox chorus compare: a recorded duet of two animals against what the model predicts for
// them, by the phase of each animal's calls in the other's cycle.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "computations/circular_stats.h"
#include "computations/sim_engine.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/figure.h"
#include "frontends/cli/files.h"
#include "frontends/cli/picture.h"
#include "frontends/cli/recording_calls.h"
#include "platform/cp437.h"
#include "screens/compare_plot.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// Measures the phase of each animal's calls within the other's cycles twice, on the onsets
// detected in a recording and on those of a simulation of the same pair, and reports the two side
// by side. RunCompare checks the options, has the calls detected, lets Compare fill one Comparison
// and hands that to the text or JSON report and to the optional picture. The recorded onsets must
// be in the Comparison before RunModel runs, because the simulation takes its starting offset and
// its call counts from them. Output is written only after the report and the picture are both
// complete.
constexpr int kHistogramBins = 20;
// Each call of a model run comes within two free cycles of the last.
constexpr long kStepsPerCall = 2 * kMaxPhaseSteps;

// Option values as typed; RunCompare does the parsing. An empty plot means no picture, an empty
// output means standard output, and empty channels are refused.
struct CompareArgs {
  std::string recording;
  std::string channels;
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  DetectArgs detect;
  std::string format = "text";
  std::string output, plot;
};

// The phases of one direction, recorded and predicted.
struct Direction {
  PhaseSummary recording, model;
};

// Everything the reports and the picture draw on. Once Compare has returned, callsA and callsB
// hold at least two onsets each, which is why the reports may call front() on them without a test.
struct Comparison {
  std::vector<double> callsA, callsB;  // ms: the recording's
  std::vector<double> modelA, modelB;  // ms: the model's, as many as recorded
  double stepMs = 0;
  long lateSteps = 0;
  // 1 is A and 2 is B, as in SimEvent::animal and in the indices of the pair.
  int lateAnimal = 2;
  Direction bInA, aInB;
  std::string verdict;
};

// Splits at the first comma and keeps the order given, so "2,1" puts A in channel 2. Both numbers
// are held to 1..1024 while still long long, so the casts to int at the end lose nothing.
std::pair<int, int> ParseChannels(const std::string& text) {
  const size_t comma = text.find(',');
  long long a = 0, b = 0;
  // The npos test must come first. For the text "3", substr(0, npos) is the whole text and npos +
  // 1 wraps to 0, so both halves would read as 3.
  if (comma == std::string::npos || !ParseWholeNumber(std::string_view(text).substr(0, comma), a) ||
      !ParseWholeNumber(std::string_view(text).substr(comma + 1), b) || a < 1 || b < 1 ||
      a > 1024 || b > 1024) {
    throw UsageError("--channels: " + Quoted(text) +
                     " is not A,B: the channels of A and B (1 = the first)");
  }
  if (a == b) throw UsageError("--channels: A and B must be two different channels");
  return {static_cast<int>(a), static_cast<int>(b)};
}

// The two animals of the pair run with coupling on from the start, B's first call after A's
// as recorded, until each has made as many calls as recorded.
void RunModel(const OscillatorPair& pair, Comparison& c) {
  // The step length is needed before anything else here: it goes into the offset conversion below
  // and into the collector, which turns steps back into ms.
  c.stepMs = SimStepMs(pair);
  SimRunPlan plan;
  plan.switches = {{0, true}};
  // B's first onset minus A's, so the value is negative when B called first. The call settles
  // which animal starts late and by how many steps, and both are copied out for the reports.
  SetFirstCallOffset(plan, c.callsB.front() - c.callsA.front(), c.stepMs);
  c.lateSteps = plan.lateStep;
  c.lateAnimal = plan.lateAnimal;
  // The run is sized for the animal with more calls, plus one spare call, counted from the late
  // start. With 12 and 9 recorded calls it lasts lateStep + 13 * kStepsPerCall steps.
  plan.steps = plan.lateStep +
               static_cast<long>(std::max(c.callsA.size(), c.callsB.size()) + 1) * kStepsPerCall;
  // Receives the events while RunSimulation is running and writes straight into the Comparison,
  // which it holds by reference.
  struct Collector : SimRunObserver {
    Comparison& c;
    explicit Collector(Comparison& comparison) : c(comparison) {}
    void Event(const SimEvent& e) override {
      // Stimulus events are not calls; counted as such they would fill the lists with false
      // onsets.
      if (e.stimulus) return;
      std::vector<double>& calls = e.animal == 1 ? c.modelA : c.modelB;
      const size_t wanted = e.animal == 1 ? c.callsA.size() : c.callsB.size();
      // The run usually outlasts what is wanted, so surplus calls are dropped here. With 9 calls
      // recorded for B, modelB stops growing at 9, which keeps the model's counts from exceeding
      // the recording's.
      if (calls.size() < wanted) calls.push_back(static_cast<double>(e.step) * c.stepMs);
    }
  } collector(c);
  RunSimulation(pair, plan, collector);
}

// Expects found.channels in the order A, B. Throws NothingFound when either channel has fewer than
// two calls, since a cycle is the span between two successive calls and one call encloses none.
Comparison Compare(const RecordingCalls& found, const OscillatorPair& pair,
                   const std::string& file) {
  Comparison c;
  for (size_t k = 0; k < 2; ++k) {
    const ChannelCalls& channel = found.channels[k];
    if (channel.calls.size() < 2) {
      throw NothingFound(channel.calls.empty()
                             ? NoCallMessage(file, {channel})
                             : file + ": only one call in channel " +
                                   std::to_string(channel.channel) + ": no whole cycle");
    }
    for (const DetectedCall& call : channel.calls) {
      (k == 0 ? c.callsA : c.callsB).push_back(call.onsetMs);
    }
  }
  RunModel(pair, c);
  // The first list supplies the cycles and the second the calls placed in them, so swapping the
  // arguments gives the other direction. A call of B at 1100 ms between calls of A at 1000 and
  // 1400 ms has phase 0.25.
  c.bInA.recording = SummarisePhases(PhasesInCycles(c.callsA, c.callsB), kHistogramBins);
  c.aInB.recording = SummarisePhases(PhasesInCycles(c.callsB, c.callsA), kHistogramBins);
  c.bInA.model = SummarisePhases(PhasesInCycles(c.modelA, c.modelB), kHistogramBins);
  c.aInB.model = SummarisePhases(PhasesInCycles(c.modelB, c.modelA), kHistogramBins);
  // The verdict rests on B's calls in A's cycle alone; the other direction is reported but does
  // not enter. The model's summary goes first, the recording's second.
  c.verdict = LockingVerdict(c.bInA.model, c.bInA.recording);
  return c;
}

// A number of "C" marks a periodic oscillator, which is described by its cycle length only.
// Otherwise the text reads like "record 12: Nr 5, 60 dB, 400 ms", without the dB part when the
// intensity is empty. The record's strings are CP437 and are converted for the UTF-8 report.
std::string AnimalText(const std::string& option, const AnimalRecord& a) {
  if (a.number == "C") return "periodic, " + std::to_string(a.cycleLength) + " ms";
  return "record " + option + ": Nr " + Utf8FromCp437(a.number) +
         (a.intensity.empty() ? "" : ", " + Utf8FromCp437(a.intensity) + " dB") + ", " +
         std::to_string(a.cycleLength) + " ms";
}

// Gives, for example, "Φ 0.250 (vector strength 0.980, spread 0.030, 12 calls)".
std::string SummaryText(const PhaseSummary& s) {
  return "\u03A6 " + Fixed(s.meanPhase, 3) + " (vector strength " + Fixed(s.vectorStrength, 3) +
         ", spread " + Fixed(s.spread, 3) + ", " + std::to_string(s.count) +
         (s.count == 1 ? " call)" : " calls)");
}

std::string TextReport(const CompareArgs& args, const std::pair<int, int>& channels,
                       const OscillatorPair& pair, const Comparison& c) {
  // The sign is shown in words: -35.5 prints as "35.500 ms before", and an offset of 0 counts as
  // "after".
  const double offset = c.callsB.front() - c.callsA.front();
  std::string t = "recording " + args.recording + ": channel " + std::to_string(channels.first) +
                  " (A) " + std::to_string(c.callsA.size()) + " calls, channel " +
                  std::to_string(channels.second) + " (B) " + std::to_string(c.callsB.size()) +
                  " calls; B's first call " + Fixed(std::fabs(offset), 3) + " ms " +
                  (offset < 0 ? "before" : "after") + " A's\n";
  // The pair is indexed from 1: entry 1 is A and entry 2 is B.
  t += "model: A " + AnimalText(args.a, pair[1].animal) + "; B " +
       AnimalText(args.b, pair[2].animal) + "; step " + Fixed(c.stepMs, 3) +
       " ms, coupled from the start, " + (c.lateAnimal == 2 ? "B" : "A") + " starting " +
       std::to_string(c.lateSteps) + " steps late\n";
  t += "B's calls in A's cycle: recording " + SummaryText(c.bInA.recording) + "; model " +
       SummaryText(c.bInA.model) + "\n";
  t += "A's calls in B's cycle: recording " + SummaryText(c.aInB.recording) + "; model " +
       SummaryText(c.aInB.model) + "\n";
  t += "phase        B in A: recording  model   A in B: recording  model\n";
  for (int k = 0; k < kHistogramBins; ++k) {
    char line[128];
    const auto bin = static_cast<size_t>(k);
    // Bin k covers k/20 to (k+1)/20, so k = 3 is labelled 0.15-0.20. The widths line the counts up
    // under the heading above, and the two have to change together. A usual row takes 65
    // characters, and snprintf cuts a longer one at the buffer's end.
    std::snprintf(line, sizeof line, "%.2f-%.2f  %19d %6d %19d %6d\n",
                  static_cast<double>(k) / kHistogramBins,
                  static_cast<double>(k + 1) / kHistogramBins, c.bInA.recording.histogram[bin],
                  c.bInA.model.histogram[bin], c.aInB.recording.histogram[bin],
                  c.aInB.model.histogram[bin]);
    t += line;
  }
  t += "verdict: " + c.verdict + "\n";
  return t;
}

// Rounds to four decimals where the text report prints three.
Json SummaryJson(const PhaseSummary& s) {
  Json j;
  j["count"] = s.count;
  j["meanPhase"] = Rounded(s.meanPhase, 4);
  j["vectorStrength"] = Rounded(s.vectorStrength, 4);
  j["spread"] = Rounded(s.spread, 4);
  j["histogram"] = s.histogram;
  return j;
}

// The conversion matters here because dump() throws on strings that are not valid UTF-8.
Json AnimalJson(const AnimalRecord& a) {
  Json j;
  j["number"] = Utf8FromCp437(a.number);
  j["intensity"] = Utf8FromCp437(a.intensity);
  j["cycleLength"] = a.cycleLength;
  return j;
}

// Json is the ordered variant, so the keys appear in the output in the order they are assigned
// here.
std::string JsonReport(const CompareArgs& args, const std::pair<int, int>& channels,
                       const OscillatorPair& pair, const Comparison& c) {
  Json doc;
  doc["file"] = args.recording;
  doc["channels"] = {channels.first, channels.second};
  Json rec;
  rec["callsA"] = c.callsA.size();
  rec["callsB"] = c.callsB.size();
  rec["firstCallOffsetMs"] = Rounded(c.callsB.front() - c.callsA.front(), 3);
  doc["recording"] = std::move(rec);
  Json model;
  model["a"] = AnimalJson(pair[1].animal);
  model["b"] = AnimalJson(pair[2].animal);
  model["stepMs"] = c.stepMs;
  model["lateAnimal"] = c.lateAnimal == 2 ? "B" : "A";
  model["lateSteps"] = c.lateSteps;
  doc["model"] = std::move(model);
  // The list holds pointers, so the two Directions with their histograms are not copied into it.
  for (const auto& [name, d] : {std::pair{"bInA", &c.bInA}, std::pair{"aInB", &c.aInB}}) {
    Json j;
    j["recording"] = SummaryJson(d->recording);
    j["model"] = SummaryJson(d->model);
    doc[name] = std::move(j);
  }
  doc["verdict"] = c.verdict;
  return doc.dump() + "\n";
}

// The picture as the file name asks: PNG, SVG or PDF.
std::string PlotBytes(const CompareArgs& args, const Comparison& c) {
  ComparePlotData data;
  data.title = Cp437("Duet of " + args.recording + " and the model");
  data.panels[0] = {Cp437("B's calls in A's cycle"), c.bInA.recording, c.bInA.model};
  data.panels[1] = {Cp437("A's calls in B's cycle"), c.aInB.recording, c.aInB.model};
  // The picture's font has no plus-minus sign.
  std::string verdict = c.verdict;
  const std::string plusMinus = "\u00B1";
  // The sign takes more than one byte in UTF-8, hence plusMinus.size() rather than 1. The
  // replacement has to precede the conversion to CP437, and it works on a copy, so the figure's
  // description below keeps the original sign.
  if (const size_t at = verdict.find(plusMinus); at != std::string::npos) {
    verdict.replace(at, plusMinus.size(), "+/-");
  }
  data.verdict = Cp437(verdict);
  Figure figure = FigureFor(args.plot, {});
  figure.title = "Duet of " + args.recording + " and the model";
  figure.description = "Made by chorvox chorus compare: " + c.verdict + ".";
  return FigureBytes(
      figure, [&data](Platform& p) { DrawComparePlotScreen(p, data); }, args.plot);
}

// Option errors are raised before DetectCalls, so a mistyped option is reported without first
// working through the recording.
int RunCompare(const CompareArgs& args) {
  // An empty --output is passed as "-", the name of standard output, so that it can be compared
  // with what --plot names.
  RefuseSharedOutputs({{"-o", args.output.empty() ? "-" : args.output}, {"--plot", args.plot}});
  const DetectPlan plan = CheckDetectArgs(args.detect);
  if (!args.plot.empty()) FigureFor(args.plot, {});  // a picture name it cannot take
  if (args.format != "text" && args.format != "json") {
    throw UsageError("--format: " + Quoted(args.format) + " is neither text nor json");
  }
  if (args.channels.empty()) throw UsageError("--channels is required");
  const std::pair<int, int> channels = ParseChannels(args.channels);
  const AnimalRecord a = OscillatorOption("--a", args.a, args.animalsFile);
  const AnimalRecord b = OscillatorOption("--b", args.b, args.animalsFile);
  const OscillatorPair pair = MakePair(a, b);
  // The channels are asked for in the order A, B, and Compare takes index 0 as A.
  const RecordingCalls found = DetectCalls(args.recording, {channels.first, channels.second}, plan);
  const Comparison c = Compare(found, pair, args.recording);
  const std::string text = args.format == "json" ? JsonReport(args, channels, pair, c)
                                                 : TextReport(args, channels, pair, c);
  // Drawn before anything is written: if the drawing throws, no report has gone out yet.
  const std::string picture = args.plot.empty() ? "" : PlotBytes(args, c);
  WriteTextAndPicture(args.output, text, args.plot, picture);
  return 0;
}

}  // namespace

// The options are filled in during parsing, after this function has returned. The callback
// therefore holds its own shared_ptr to args, while exitCode is captured by reference and has to
// outlive the parse.
void RegisterChorusCommand(CLI::App& app, int& exitCode) {
  CLI::App* chorus = app.add_subcommand("chorus", "Recorded choruses against the model");
  chorus->require_subcommand(1);
  auto args = std::make_shared<CompareArgs>();
  CLI::App* compare = chorus->add_subcommand(
      "compare", "The call phases of a recorded duet against those the model predicts");
  compare->add_option("recording", args->recording, "The recording (WAV, FLAC, Ogg, AIFF, ...)")
      ->required();
  compare->add_option("--channels", args->channels, "The channels of A and B, as A,B");
  compare->add_option("--animals", args->animalsFile, "Animal file (default TIERE.DAT)");
  compare->add_option("--a", args->a,
                      "Oscillator A: record number of the animal file, or periodic:MS");
  compare->add_option("--b", args->b, "Oscillator B: record number, or periodic:MS");
  AddDetectOptions(compare, args->detect);
  compare->add_option("--format", args->format, "text (default) or json");
  compare->add_option("-o,--output", args->output, "Write to FILE instead of standard output")
      ->check(OutputPath());
  compare
      ->add_option("--plot", args->plot,
                   "Write a picture of both phase distributions (.png, .svg or .pdf)")
      ->check(OutputPath());
  AddForceFlag(compare);
  compare->callback(
      [&exitCode, args] { exitCode = RunGuarded([&] { return RunCompare(*args); }); });
}

}  // namespace chorvox::cli
