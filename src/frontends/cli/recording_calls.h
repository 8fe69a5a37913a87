// SPDX-License-Identifier: MIT
#pragma once
// What the commands on recordings share: the detection options (band, threshold, smallest gap
// and call, the part of the recording) and the calls found in chosen channels. A recording is
// read in blocks, once for the noise floor of an automatic threshold and once for the calls,
// with the progress on standard error when that is a terminal.
#include <CLI/CLI.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "computations/call_detection.h"

namespace chorvox::cli {

// The options as given.
struct DetectArgs {
  std::string band;
  std::string threshold = "auto";
  std::string minGap = "30";
  std::string minCall = "10";
  std::string from, to;
};
void AddDetectOptions(CLI::App* cmd, DetectArgs& args);

// The options checked.
struct DetectPlan {
  double lowHz = 0, highHz = 0;       // 0, 0: no band
  std::optional<double> thresholdDb;  // none: automatic
  double minGapMs = 30, minCallMs = 10;
  double fromS = 0;
  std::optional<double> toS;
};
// Throws UsageError naming the option.
DetectPlan CheckDetectArgs(const DetectArgs& args);

// The envelope over a span of the recording, for a picture: the lowest and the loudest
// level in each of a number of equal columns (no level: the column holds no envelope value).
struct EnvelopeTrace {
  double fromMs = 0, toMs = 0;
  std::vector<std::optional<std::pair<double, double>>> columns;
};

struct ChannelCalls {
  int channel = 0;                // 1 = the first
  std::optional<double> floorDb;  // with an automatic threshold
  double thresholdDb = 0;
  double loudestDb = 0;
  std::vector<DetectedCall> calls;  // whose onset lies in the part analysed
  EnvelopeTrace trace;
};

struct RecordingCalls {
  AudioInfo info;
  double fromMs = 0, toMs = 0;  // the part analysed
  std::vector<ChannelCalls> channels;
};

// The calls of the given channels (1-based; none: every channel). With traceColumns > 0
// each channel keeps an envelope trace of that many columns over the first minute of the
// part, or over the part when --to was given. Throws UsageError for a recording the plan
// cannot take (no sound, a rate below twice the band's top, a channel it does not have, --from
// beyond its end),
// AudioFileError and IoError as the reader does.
RecordingCalls DetectCalls(const std::string& file, const std::vector<int>& channels,
                           const DetectPlan& plan, int traceColumns = 0);

// UsageError for a recording the plan cannot take: no sound, or a sample rate below twice
// the band's top.
void CheckRecording(const std::string& file, const AudioInfo& info, const DetectPlan& plan);

// A recording in which a command found nothing to work on: exit code 1.
struct NothingFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "no call found in FILE channel 2 (the loudest level was -52.3 dB, the threshold -40.0 dB)";
// for several channels "no call found in FILE: channel 1: the loudest ...; channel 2: ...".
std::string NoCallMessage(const std::string& file, const std::vector<ChannelCalls>& channels);

// Numbers of the outputs (ms to 3 decimals, levels to 2) as text, and as the number that
// text shows.
std::string Fixed(double value, int decimals);
double Rounded(double value, int decimals);

}  // namespace chorvox::cli
