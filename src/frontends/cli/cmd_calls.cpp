// SPDX-License-Identifier: MIT
// chorvox calls detect: the calls of a recording, one row a call.
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/figure.h"
#include "frontends/cli/files.h"
#include "frontends/cli/picture.h"
#include "frontends/cli/recording_calls.h"
#include "platform/cp437.h"
#include "screens/calls_plot.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// The options as typed. An empty channel means all channels, and an empty plot means no picture.
struct DetectCommandArgs {
  std::string recording;
  std::string channel;
  DetectArgs detect;
  std::string format = "csv";
  std::string output, plot;
};

// A call together with its channel, which is lost once the lists of the channels are merged into
// one.
struct Row {
  DetectedCall call;
  int channel = 0;
};

// Every channel's calls in time order; calls at the same time by channel.
std::vector<Row> Rows(const RecordingCalls& found) {
  std::vector<Row> rows;
  for (const ChannelCalls& c : found.channels) {
    for (const DetectedCall& call : c.calls) rows.push_back({call, c.channel});
  }
  // The channel decides only between equal onsets: of two calls at 1000 ms, the one on channel 1
  // comes before the one on channel 2. Calls equal in both keep the order in which they were
  // found.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.call.onsetMs < b.call.onsetMs ||
           (a.call.onsetMs == b.call.onsetMs && a.channel < b.channel);
  });
  return rows;
}

// Times get three decimals and levels two, the same precision as in JsonText, so both formats give
// the same values. The fields are all numbers and need no quoting.
std::string CsvText(const std::vector<Row>& rows) {
  std::string text = "onsetMs,offsetMs,peakDb,channel\n";
  for (const Row& r : rows) {
    text += Fixed(r.call.onsetMs, 3) + "," + Fixed(r.call.offsetMs, 3) + "," +
            Fixed(r.call.peakDb, 2) + "," + std::to_string(r.channel) + "\n";
  }
  return text;
}

std::string JsonText(const std::string& file, const RecordingCalls& found, const DetectPlan& plan,
                     const std::vector<Row>& rows) {
  Json doc;
  doc["file"] = file;
  doc["format"] = found.info.format;
  doc["rateHz"] = found.info.rateHz;
  doc["channels"] = found.info.channels;
  doc["seconds"] = Rounded(found.info.Seconds(), 3);
  // One limit above 0 is enough for a band to be written: a low limit of 500 alone gives [500,0].
  // With neither set the value is null.
  doc["band"] = plan.highHz > 0 || plan.lowHz > 0 ? Json::array({plan.lowHz, plan.highHz}) : Json();
  doc["fromMs"] = Rounded(found.fromMs, 3);
  doc["toMs"] = Rounded(found.toMs, 3);
  doc["minGapMs"] = plan.minGapMs;
  doc["minCallMs"] = plan.minCallMs;
  Json channels = Json::array();
  for (const ChannelCalls& c : found.channels) {
    Json ch;
    ch["channel"] = c.channel;
    // The plan is shared, so a given threshold holds for every channel, while an automatic one can
    // differ between them. That is why thresholdDb is written for each channel.
    ch["threshold"] = plan.thresholdDb ? "given" : "auto";
    ch["floorDb"] = c.floorDb ? Json(Rounded(*c.floorDb, 2)) : Json();
    ch["thresholdDb"] = Rounded(c.thresholdDb, 2);
    ch["loudestDb"] = Rounded(c.loudestDb, 2);
    ch["calls"] = c.calls.size();
    channels.push_back(std::move(ch));
  }
  doc["analysed"] = std::move(channels);
  // Built from the sorted rows and not from the channels, so the calls stand in the same order as
  // in the CSV.
  Json calls = Json::array();
  for (const Row& r : rows) {
    Json call;
    call["onsetMs"] = Rounded(r.call.onsetMs, 3);
    call["offsetMs"] = Rounded(r.call.offsetMs, 3);
    call["peakDb"] = Rounded(r.call.peakDb, 2);
    call["channel"] = r.channel;
    calls.push_back(std::move(call));
  }
  doc["calls"] = std::move(calls);
  return doc.dump() + "\n";
}

// Gives "b.wav" for "a/b.wav"; a path without a slash is returned whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture as the file name asks: PNG, SVG or PDF.
std::string PlotBytes(const std::string& file, const RecordingCalls& found,
                      const std::string& plot) {
  CallsPlotData data;
  // The drawn title is in code page 437, while the figure's own title below stays in UTF-8.
  data.title = Cp437("Calls of " + BaseName(file));
  for (const ChannelCalls& c : found.channels) {
    // Each channel overwrites the span, so the last one's stands; the picture relies on all traces
    // covering the same time.
    data.fromMs = c.trace.fromMs;
    data.toMs = c.trace.toMs;
    data.channels.push_back({c.channel, c.thresholdDb, c.trace.columns, c.calls});
  }
  Figure figure = FigureFor(plot, {});
  figure.title = "Calls of " + BaseName(file);
  figure.description =
      "Made by chorvox calls detect: the envelope, the threshold and the calls "
      "found from " +
      Fixed(data.fromMs / 1000, 3) + " to " + Fixed(data.toMs / 1000, 3) + " s.";
  return FigureBytes(
      figure, [&data](Platform& p) { DrawCallsPlotScreen(p, data); }, plot);
}

int RunDetect(const DetectCommandArgs& args) {
  // Without -o the text goes to standard output, entered here as "-", so that a picture sent to
  // the same place counts as a clash.
  RefuseSharedOutputs({{"-o", args.output.empty() ? "-" : args.output}, {"--plot", args.plot}});
  const DetectPlan plan = CheckDetectArgs(args.detect);
  // The result is dropped: the call is made for its refusal, which then comes before the recording
  // is read.
  if (!args.plot.empty()) FigureFor(args.plot, {});  // a picture name it cannot take
  if (args.format != "csv" && args.format != "json") {
    throw UsageError("--format: " + Quoted(args.format) + " is neither csv nor json");
  }
  std::vector<int> channels;
  if (!args.channel.empty()) {
    channels.push_back(static_cast<int>(WholeOption("--channel", args.channel, 1, 1024)));
  }
  if (!args.plot.empty()) {
    // The picture has room for a few channels; the rest are not read for it.
    AudioReader probe(args.recording);
    // Opened just to learn the number of channels before the detection runs. A channel chosen by
    // option needs no test, as the picture then shows one. The reader is closed at the end of this
    // block, before DetectCalls is given the file.
    if (channels.empty() && probe.Info().channels > kMostPlotChannels) {
      throw UsageError("--plot shows at most " + std::to_string(kMostPlotChannels) +
                       " channels; choose one with --channel");
    }
  }
  // An empty channel list asks for all channels. Without a picture, 0 trace columns are requested,
  // since only PlotBytes uses the trace.
  const RecordingCalls found =
      DetectCalls(args.recording, channels, plan, args.plot.empty() ? 0 : kCallsPlotColumns);
  const std::vector<Row> rows = Rows(found);
  // A recording without calls ends here with an exception, so no output is written, not even a CSV
  // header.
  if (rows.empty()) throw NothingFound(NoCallMessage(args.recording, found.channels));
  const std::string text =
      args.format == "json" ? JsonText(args.recording, found, plan, rows) : CsvText(rows);
  // The picture is made before the text is written, so a failure in drawing leaves no output
  // behind.
  const std::string picture = args.plot.empty() ? "" : PlotBytes(args.recording, found, args.plot);
  WriteTextAndPicture(args.output, text, args.plot, picture);
  return 0;
}

}  // namespace

void RegisterCallsCommand(CLI::App& app, int& exitCode) {
  CLI::App* calls = app.add_subcommand("calls", "Calls found in recordings");
  // Makes "calls" without a subcommand an error at parsing.
  calls->require_subcommand(1);
  auto args = std::make_shared<DetectCommandArgs>();
  CLI::App* detect = calls->add_subcommand(
      "detect", "The calls of a recording: onsetMs,offsetMs,peakDb,channel, one row a call");
  detect->add_option("recording", args->recording, "The recording (WAV, FLAC, Ogg, AIFF, ...)")
      ->required();
  detect->add_option("--channel", args->channel, "Only this channel (1 = the first)");
  // Binds its options to the detect member of args, which the callback below keeps alive;
  // RunDetect checks them as a group.
  AddDetectOptions(detect, args->detect);
  detect->add_option("--format", args->format, "csv (default) or json");
  detect->add_option("-o,--output", args->output, "Write to FILE instead of standard output")
      ->check(OutputPath());
  detect
      ->add_option("--plot", args->plot,
                   "Write a picture of the envelope, threshold and calls (.png, .svg or .pdf; "
                   "the first minute, or --from to --to)")
      ->check(OutputPath());
  AddForceFlag(detect);
  detect->callback([&exitCode, args] { exitCode = RunGuarded([&] { return RunDetect(*args); }); });
}

}  // namespace chorvox::cli
