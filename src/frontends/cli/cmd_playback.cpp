// SPDX-License-Identifier: MIT
// chorvox playback table: from the recording of a playback experiment to the table that
// `animals fit` reads.
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "computations/playback_cycles.h"
#include "fitting/playback_table.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "frontends/cli/recording_calls.h"
#include "model/csv.h"
#include "model/stimulus_schedule.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// A schedule file far above any real one.
constexpr size_t kScheduleLimit = 4 * 1024 * 1024;
// A detection in a mono recording this much before a scheduled stimulus, or during it, is the
// loudspeaker: the schedule and the detected onsets agree to about a millisecond.
constexpr double kLoudspeakerEarlyMs = 5;
// Bounds the shift in both directions. The message in RunTable spells the range out as text, so
// the two have to change together.
constexpr double kMostLatencyMs = 60000;

// Option values as typed. An empty string means the option was not given, and RunTable chooses
// between its two sources of stimuli by that.
struct TableArgs {
  std::string recording;
  std::string stimulusChannel, animalChannel, stimuli, latency;
  DetectArgs detect;
  std::string format = "csv";
  std::string output;
};

// The onsets are in ms of the recording, with any latency already added. animalCalls is counted
// after loudspeaker detections have been removed, and droppedAsLoudspeaker can be above 0 only for
// a one-channel recording with a schedule.
struct Stimuli {
  std::vector<double> onsetsMs;
  int droppedAsLoudspeaker = 0;
  int animalCalls = 0;
};

// Returns the schedule moved onto the recording's time. One stimulus outside the recording refuses
// the whole schedule, and table errors are turned into usage errors.
std::vector<ScheduledStimulus> ReadSchedule(const std::string& file, double latencyMs,
                                            const AudioInfo& info) {
  std::vector<ScheduledStimulus> schedule;
  try {
    schedule = ParseStimulusSchedule(ReadInputFile(file, kScheduleLimit), file);
  } catch (const CsvError& e) {
    throw UsageError(e.what());
  }
  const double endMs = info.Seconds() * 1000;
  for (ScheduledStimulus& s : schedule) {
    // Shifted before the range test, which must judge the times as used. A latency of 12.5 moves
    // 1000..1200 to 1012.5..1212.5, and a negative one can push an early stimulus below 0. An
    // onset at 0 or an offset exactly at the end still passes.
    s.onsetMs += latencyMs;
    s.offsetMs += latencyMs;
    if (s.onsetMs < 0 || s.offsetMs > endMs) {
      throw UsageError(file + ": line " + std::to_string(s.line) + ": the stimulus at " +
                       Fixed(s.onsetMs, 3) + ".." + Fixed(s.offsetMs, 3) +
                       " ms lies outside the recording (0.." + Fixed(endMs, 3) + " ms)" +
                       (latencyMs != 0 ? " with the latency" : ""));
    }
  }
  return schedule;
}

std::vector<double> Onsets(const ChannelCalls& channel) {
  std::vector<double> onsets;
  for (const DetectedCall& c : channel.calls) onsets.push_back(c.onsetMs);
  return onsets;
}

// Hands back the reference it was given, so a call can be wrapped in place; the result is valid
// only as long as the RecordingCalls that owns the channel.
const ChannelCalls& WithCalls(const std::string& file, const ChannelCalls& channel) {
  if (channel.calls.empty()) throw NothingFound(NoCallMessage(file, {channel}));
  return channel;
}

// Puts the cycles into the form MedianFreeCycleMs takes, with the same two values per row as
// CsvText writes. The response is the interval between the calls: a cycle from 1000 to 1450 ms
// gives 450.
PlaybackTable AsTable(const PlaybackCycles& cycles) {
  PlaybackTable table;
  table.form = PlaybackForm::kMilliseconds;
  for (const PlaybackCycle& c : cycles.rows) {
    PlaybackRow row;
    // Left unset for a cycle without a stimulus, which is what distinguishes an unperturbed row.
    if (c.stimuli == 1) row.stimulus = c.stimulusMs;
    row.response = c.endMs - c.startMs;
    table.rows.push_back(row);
  }
  return table;
}

// A stimulus at 120 ms in a cycle of 450 ms gives "120.000,450.000"; an unperturbed cycle leaves
// the first field empty, as in ",450.000".
std::string CsvText(const PlaybackCycles& cycles) {
  std::string text = "stimulusMs,nextCallMs\n";
  for (const PlaybackCycle& c : cycles.rows) {
    text += (c.stimuli == 1 ? Fixed(c.stimulusMs, 3) : std::string()) + "," +
            Fixed(c.endMs - c.startMs, 3) + "\n";
  }
  return text;
}

// The part common to the skipped and the late cycles. Times are on the recording's clock, so that
// a cycle can be found again there.
Json CycleJson(const PlaybackCycle& c) {
  Json j;
  j["startMs"] = Rounded(c.startMs, 3);
  j["endMs"] = Rounded(c.endMs, 3);
  j["stimuli"] = c.stimuli;
  return j;
}

// Expects late stimuli to have been set aside already, since rows, skipped and late cycles go to
// separate lists.
std::string JsonText(const std::string& file, const PlaybackCycles& cycles, const Stimuli& s) {
  Json doc;
  doc["file"] = file;
  doc["animalCalls"] = s.animalCalls;
  doc["stimuli"] = s.onsetsMs.size();
  doc["droppedAsLoudspeaker"] = s.droppedAsLoudspeaker;
  doc["cycles"] = cycles.Total();
  doc["perturbed"] = cycles.Perturbed();
  doc["unperturbed"] = cycles.Unperturbed();
  doc["stimuliOutsideCycles"] = cycles.stimuliOutside;
  Json rows = Json::array();
  for (const PlaybackCycle& c : cycles.rows) {
    Json row;
    row["startMs"] = Rounded(c.startMs, 3);
    // An empty Json prints as null, so the key is present in every row, perturbed or not.
    row["stimulusMs"] = c.stimuli == 1 ? Json(Rounded(c.stimulusMs, 3)) : Json();
    row["nextCallMs"] = Rounded(c.endMs - c.startMs, 3);
    rows.push_back(std::move(row));
  }
  doc["rows"] = std::move(rows);
  Json skipped = Json::array();
  // Several stimuli fall into such a cycle, so only their count is given; the late cycles below
  // add the time of their single one.
  for (const PlaybackCycle& c : cycles.skipped) skipped.push_back(CycleJson(c));
  doc["skipped"] = std::move(skipped);
  Json late = Json::array();
  for (const PlaybackCycle& c : cycles.late) {
    Json j = CycleJson(c);
    j["stimulusMs"] = Rounded(c.stimulusMs, 3);
    late.push_back(std::move(j));
  }
  doc["stimulusAfterFreeCycle"] = std::move(late);
  return doc.dump() + "\n";
}

// Only exactly 1 takes the singular: "1 call", but "0 calls".
std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Collects two lists of onsets on the recording's clock, the stimuli's and the animal's, and cuts
// the time between the animal's calls into cycles. The stimuli come either from a second channel,
// by detection, or from a schedule file; from PlaybackCyclesOf on, both ways share the same code.
// Late stimuli must be set aside before the table is written, and fewer than two calls of the
// animal end the run with NothingFound.
int RunTable(const TableArgs& args) {
  const DetectPlan plan = CheckDetectArgs(args.detect);
  if (args.format != "csv" && args.format != "json") {
    throw UsageError("--format: " + Quoted(args.format) + " is neither csv nor json");
  }
  const bool fromChannel = !args.stimulusChannel.empty();
  const bool fromSchedule = !args.stimuli.empty();
  // The two flags are equal both when neither source is given and when both are, so one test
  // refuses either case.
  if (fromChannel == fromSchedule) {
    throw UsageError(
        "give either --stimulus-channel N with --animal-channel M, or --stimuli TIMES.csv");
  }
  if (fromChannel && args.animalChannel.empty()) {
    throw UsageError("--stimulus-channel needs --animal-channel");
  }
  if (!fromSchedule && !args.latency.empty()) {
    throw UsageError("--latency shifts a --stimuli schedule; it has none to shift here");
  }
  const double latencyMs = args.latency.empty() ? 0.0 : RealOption("--latency", args.latency);
  if (std::fabs(latencyMs) > kMostLatencyMs) {
    throw UsageError("--latency: " + Quoted(args.latency) + " lies outside -60000..60000 ms");
  }
  // 0 stands for "not named". The channel branch cannot meet it, because the test above demands
  // the option there; the schedule branch resolves it to channel 1.
  const int animal =
      args.animalChannel.empty()
          ? 0
          : static_cast<int>(WholeOption("--animal-channel", args.animalChannel, 1, 1024));

  Stimuli stimuli;
  PlaybackCycles cycles;
  std::vector<double> animalOnsets;
  if (fromChannel) {
    const int stimulus =
        static_cast<int>(WholeOption("--stimulus-channel", args.stimulusChannel, 1, 1024));
    if (stimulus == animal)
      throw UsageError("--stimulus-channel and --animal-channel are the same");
    // The order of the request is the order of found.channels: the stimulus at 0, the animal at 1.
    const RecordingCalls found = DetectCalls(args.recording, {stimulus, animal}, plan);
    stimuli.onsetsMs = Onsets(WithCalls(args.recording, found.channels[0]));
    animalOnsets = Onsets(WithCalls(args.recording, found.channels[1]));
  } else {
    // The channel count is known only once the recording is open; one channel needs no option.
    std::vector<ScheduledStimulus> schedule;
    {
      // The inner block ends the probe's life before DetectCalls is given the same recording.
      AudioReader probe(args.recording);
      const int channels = probe.Info().channels;
      if (animal == 0 && channels > 1) {
        throw UsageError(args.recording + " has " + std::to_string(channels) +
                         " channels: name the animal's with --animal-channel");
      }
      CheckRecording(args.recording, probe.Info(), plan);
      schedule = ReadSchedule(args.stimuli, latencyMs, probe.Info());
    }
    const RecordingCalls found = DetectCalls(args.recording, {animal == 0 ? 1 : animal}, plan);
    std::vector<TimeSpan> spans;
    for (const ScheduledStimulus& s : schedule) {
      stimuli.onsetsMs.push_back(s.onsetMs);
      // Onsets alone suffice for the cycles, but telling the loudspeaker from the animal needs the
      // whole duration of each stimulus.
      spans.push_back({s.onsetMs, s.offsetMs});
    }
    animalOnsets = Onsets(WithCalls(args.recording, found.channels[0]));
    // In one channel the loudspeaker is heard as well as the animal.
    if (found.info.channels == 1) {
      const size_t before = animalOnsets.size();
      // For a stimulus at 1000..1200 ms, a detection at 997 or 1100 is dropped and one at 990
      // stays. A call the animal makes during a stimulus goes as well, since one channel cannot
      // tell the two apart.
      animalOnsets = OnsetsOutside(animalOnsets, spans, kLoudspeakerEarlyMs);
      stimuli.droppedAsLoudspeaker = static_cast<int>(before - animalOnsets.size());
    }
  }
  // Taken after the removal, so the test and its message count only what is left as the animal's.
  stimuli.animalCalls = static_cast<int>(animalOnsets.size());
  if (animalOnsets.size() < 2) {
    throw NothingFound(args.recording + ": " + Counted(stimuli.animalCalls, "call", "calls") +
                       " of the animal: no whole cycle");
  }
  cycles = PlaybackCyclesOf(animalOnsets, stimuli.onsetsMs);
  // A stimulus after the free cycle has passed (the animal's call delayed beyond it) has a
  // phase above 1, which `animals fit` refuses: such cycles are set aside, against the free
  // cycle as the fit takes it, the median of the unperturbed cycles in whole ms.
  const std::optional<double> freeMs = MedianFreeCycleMs(AsTable(cycles));
  // With a median of 412.4 ms the limit is 412, and a stimulus 430 ms into its cycle is set aside,
  // its phase being 430/412, about 1.04. Without a median there is nothing to measure against and
  // the cycles stay as they are.
  if (freeMs) SetAsideLateStimuli(cycles, static_cast<double>(Nearest(*freeMs)));

  const std::string text =
      args.format == "json" ? JsonText(args.recording, cycles, stimuli) : CsvText(cycles);
  WriteOutputFile(args.output, text);
  // The summary goes to standard error, so a table sent to standard output can be piped on without
  // it.
  std::cerr << "chorvox: " << Printable(args.recording) << ": "
            << Counted(stimuli.animalCalls, "call", "calls") << " of the animal, "
            << Counted(static_cast<long long>(stimuli.onsetsMs.size()), "stimulus", "stimuli")
            << (stimuli.droppedAsLoudspeaker > 0
                    ? " (" + Counted(stimuli.droppedAsLoudspeaker, "detection", "detections") +
                          " during them taken for the loudspeaker)"
                    : std::string())
            << "; " << Counted(static_cast<long long>(cycles.Total()), "cycle", "cycles") << ": "
            << cycles.Perturbed() << " with one stimulus, " << cycles.Unperturbed()
            << " unperturbed, " << cycles.skipped.size() << " skipped (two or more stimuli)"
            << (cycles.late.empty() ? std::string()
                                    : ", " + std::to_string(cycles.late.size()) +
                                          " skipped (the stimulus after the free cycle)")
            << "; " << Counted(cycles.stimuliOutside, "stimulus", "stimuli")
            << " before the first or after the last call\n";
  return 0;
}

}  // namespace

// Parsing happens after this function has returned, so the callback shares ownership of args;
// exitCode is held by reference and must still exist then.
void RegisterPlaybackCommand(CLI::App& app, int& exitCode) {
  CLI::App* playback = app.add_subcommand("playback", "Playback experiments");
  playback->require_subcommand(1);
  auto args = std::make_shared<TableArgs>();
  CLI::App* table = playback->add_subcommand(
      "table", "The playback table (stimulusMs,nextCallMs) of a recorded playback experiment");
  table->add_option("recording", args->recording, "The recording (WAV, FLAC, Ogg, AIFF, ...)")
      ->required();
  table->add_option("--stimulus-channel", args->stimulusChannel,
                    "The channel that holds the loudspeaker's signal");
  table->add_option("--animal-channel", args->animalChannel,
                    "The channel that holds the animal (default: the only one)");
  table->add_option("--stimuli", args->stimuli,
                    "The playback schedule: a CSV table with the columns onsetMs and offsetMs");
  table->add_option("--latency", args->latency,
                    "Shift the schedule by this many ms to the recording (default 0)");
  AddDetectOptions(table, args->detect);
  table->add_option("--format", args->format, "csv (the table, default) or json");
  table->add_option("-o,--output", args->output, "Write to FILE instead of standard output")
      ->check(OutputPath());
  AddForceFlag(table);
  table->callback([&exitCode, args] { exitCode = RunGuarded([&] { return RunTable(*args); }); });
}

}  // namespace chorvox::cli
