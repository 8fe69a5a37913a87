// SPDX-License-Identifier: MIT
#include "frontends/cli/recording_calls.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "model/oscillator.h"

namespace chorvox::cli {
namespace {

// Finds the calls in a recording, from the option texts to a list of calls per channel.
// CheckDetectArgs makes a plan of the texts, and DetectCalls checks it against the recording
// before it reads any frames. Without a given threshold the part is read twice: the first pass
// gathers levels for each channel's noise floor and threshold, the second runs the detectors with
// them. Both passes go through ReadFrames from the same early start and share one Progress. Calls
// and trace points outside the asked part are then left out.
constexpr size_t kBlockFrames = 16384;
constexpr double kLongestOptionMs = 60000;
constexpr double kLongestRecordingS = 1e7;
constexpr double kLowestThresholdDb = kLowestLevelDb, kHighestThresholdDb = 20;
constexpr double kHighestBandHz = 1e6;
// A part that starts later is read from this much earlier, so that the filter has settled
// and a call already under way shows its true start (and is left out); more than the smallest
// gap, so that pulses of such a call cannot join a call of the part.
constexpr double kLeadInMs = 200;
// Recordings at least this long show their progress.
constexpr double kProgressFromS = 60;
// The picture of a part without --to spans its first minute.
constexpr double kTraceSpanMs = 60000;

// Both bounds are allowed values. The last argument completes the sentence "is not ...", so it has
// to read on from there.
double RealIn(const char* option, const std::string& text, double lo, double hi, const char* what) {
  double value = 0;
  if (!ParseRealNumber(text, value) || value < lo || value > hi) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not " + what);
  }
  return value;
}

// The percentage read, on standard error while it is a terminal; the line is cleared at the
// end.
class Progress {
 public:
  Progress(const std::string& file, int64_t frames, double seconds)
      : file_(file), total_(frames), shown_(seconds >= kProgressFromS && ::isatty(2) == 1) {}
  ~Progress() {
    // The line takes 16 characters besides the file name at 100 %, so name + 20 blanks cover it.
    // Nothing is cleared when no percentage was ever shown.
    if (shown_ && last_ >= 0) std::cerr << "\r" << std::string(file_.size() + 20, ' ') << "\r";
  }
  void Advance(int64_t frames) {
    done_ += frames;
    if (!shown_ || total_ <= 0) return;
    // Following a call past the part's end reads more frames than total_ holds, hence the cap at
    // 100. An unchanged percentage is not written again.
    const int percent = static_cast<int>(std::min<int64_t>(100, done_ * 100 / total_));
    if (percent == last_) return;
    last_ = percent;
    std::cerr << "\rchorvox: " << file_ << ": " << percent << " %" << std::flush;
  }

 private:
  std::string file_;
  int64_t total_ = 0, done_ = 0;
  bool shown_ = false;
  int last_ = -1;
};

// Reads [from, to) (and on while `more` says so) in blocks, handing each to
// `use` with its first frame.
template <typename Use, typename More>
void ReadFrames(AudioReader& reader, int64_t from, int64_t to, Progress& progress, More&& more,
                Use&& use) {
  const AudioInfo& info = reader.Info();
  std::vector<float> block(kBlockFrames * static_cast<size_t>(info.channels));
  reader.Seek(from);
  int64_t at = from;
  // Up to `to` the blocks are cut at `to`: 40000 frames from 0 come as 16384, 16384 and 7232. Only
  // from there on is `more` asked, before each further block, and the recording's end stops the
  // reading in any case.
  while (at < info.frames && (at < to || more())) {
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kBlockFrames), (at < to ? to : info.frames) - at));
    const size_t got = reader.Read(block.data(), want);
    // A reader that delivers nothing before the announced end would otherwise keep this loop going
    // forever.
    if (got == 0) break;
    use(block.data(), got, at);
    at += static_cast<int64_t>(got);
    progress.Advance(static_cast<int64_t>(got));
  }
}

}  // namespace

void AddDetectOptions(CLI::App* cmd, DetectArgs& args) {
  cmd->add_option("--band", args.band, "Band of the calls in Hz, LO:HI (default: the whole band)");
  cmd->add_option("--threshold", args.threshold,
                  "Level in dB at which a call starts, or auto: the noise floor + 10 dB");
  cmd->add_option("--min-gap", args.minGap, "Pulses closer than this (ms) are one call (30)");
  cmd->add_option("--min-call", args.minCall, "Calls shorter than this (ms) are dropped (10)");
  cmd->add_option("--from", args.from, "Analyse from this time on, in seconds");
  cmd->add_option("--to", args.to, "Analyse up to this time, in seconds");
}

DetectPlan CheckDetectArgs(const DetectArgs& args) {
  DetectPlan plan;
  if (!args.band.empty()) {
    const size_t colon = args.band.find(':');
    double lo = -1, hi = -1;
    // The test for a missing colon has to come first, since the two substr calls rely on its
    // position. The negated comparisons also refuse a value that is not a number; "2000:5000"
    // gives 2000 and 5000.
    if (colon == std::string::npos ||
        !ParseRealNumber(std::string_view(args.band).substr(0, colon), lo) ||
        !ParseRealNumber(std::string_view(args.band).substr(colon + 1), hi) || !(lo >= 0) ||
        !(hi > lo) || hi > kHighestBandHz) {
      throw UsageError("--band: " + Quoted(args.band) + " is not LO:HI in Hz with 0 <= LO < HI");
    }
    plan.lowHz = lo;
    plan.highHz = hi;
  }
  if (args.threshold != "auto") {
    plan.thresholdDb = RealIn("--threshold", args.threshold, kLowestThresholdDb,
                              kHighestThresholdDb, "auto nor a level in dB of -120..20");
  }
  plan.minGapMs = RealIn("--min-gap", args.minGap, 0, kLongestOptionMs, "a time in ms of 0..60000");
  plan.minCallMs =
      RealIn("--min-call", args.minCall, 0, kLongestOptionMs, "a time in ms of 0..60000");
  if (!args.from.empty()) {
    plan.fromS = RealIn("--from", args.from, 0, kLongestRecordingS, "a time in seconds");
  }
  if (!args.to.empty()) {
    plan.toS = RealIn("--to", args.to, 0, kLongestRecordingS, "a time in seconds");
    // An equal --to is refused too, as the part would be empty.
    if (*plan.toS <= plan.fromS) throw UsageError("--to must lie after --from");
  }
  return plan;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  // A small negative value rounds to a signed zero: -0.004 with 2 decimals prints "-0.00". When
  // nothing but zeros and the point follow the sign, the sign is dropped; "-0.01" keeps it.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // No "-0.00".
  if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1)) {
    return std::string(text + 1);
  }
  return text;
}

// Halves go away from zero; 12.3456 with 2 decimals becomes 1234.56, then 1235, then 12.35.
double Rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::string NoCallMessage(const std::string& file, const std::vector<ChannelCalls>& channels) {
  const auto levels = [](const ChannelCalls& c) {
    return "the loudest level was " + Fixed(c.loudestDb, 1) + " dB, the threshold " +
           Fixed(c.thresholdDb, 1) + " dB";
  };
  if (channels.size() == 1) {
    return "no call found in " + file + " channel " + std::to_string(channels[0].channel) + " (" +
           levels(channels[0]) + ")";
  }
  std::string text = "no call found in " + file + ":";
  for (size_t k = 0; k < channels.size(); ++k) {
    text += (k ? "; channel " : " channel ") + std::to_string(channels[k].channel) + ": " +
            levels(channels[k]);
  }
  return text;
}

// The rate has to be at least twice the band's top: at 8000 Hz a top of 4000 passes and one of
// 5000 is refused.
void CheckRecording(const std::string& file, const AudioInfo& info, const DetectPlan& plan) {
  if (info.frames == 0) throw UsageError(file + ": an empty recording: it holds no sound");
  if (plan.highHz > 0 && info.rateHz < 2 * plan.highHz) {
    throw UsageError(file + ": its sample rate of " + std::to_string(info.rateHz) +
                     " Hz is below twice the band's top (" + Fixed(plan.highHz, 0) + " Hz)");
  }
}

// An empty channel list means all channels; the results keep the order of the list. Channel
// numbers start at 1. A plan or channel that does not suit the recording throws UsageError before
// any samples are read.
RecordingCalls DetectCalls(const std::string& file, const std::vector<int>& channels,
                           const DetectPlan& plan, int traceColumns) {
  AudioReader reader(file);
  RecordingCalls out;
  out.info = reader.Info();
  const AudioInfo& info = out.info;
  const double rate = info.rateHz;
  CheckRecording(file, info, plan);
  std::vector<int> wanted = channels;
  if (wanted.empty()) {
    for (int c = 1; c <= info.channels; ++c) wanted.push_back(c);
  }
  for (const int c : wanted) {
    if (c < 1 || c > info.channels) {
      throw UsageError(file + " has no channel " + std::to_string(c) + " (it has " +
                       std::to_string(info.channels) +
                       (info.channels == 1 ? " channel)" : " channels)"));
    }
  }
  const auto fromFrame = static_cast<int64_t>(Nearest(plan.fromS * rate));
  if (fromFrame >= info.frames) {
    throw UsageError("--from " + Fixed(plan.fromS, 3) + " s lies beyond the end of " + file + " (" +
                     Fixed(info.Seconds(), 3) + " s)");
  }
  // A --to beyond the end is cut to the recording's length, while a --from beyond it was refused
  // above.
  const int64_t toFrame =
      plan.toS ? std::min(info.frames, static_cast<int64_t>(Nearest(*plan.toS * rate)))
               : info.frames;
  out.fromMs = fromFrame * 1000 / rate;
  out.toMs = toFrame * 1000 / rate;
  // With the gap of 30 ms the reading starts 230 ms early: at 48000 Hz and --from 1.5 that is
  // 11040 frames before frame 72000, so 60960. Near the recording's start it begins at 0.
  const int64_t readFrom = std::max<int64_t>(
      0, fromFrame - static_cast<int64_t>(Nearest((kLeadInMs + plan.minGapMs) * rate / 1000)));
  const size_t stride = static_cast<size_t>(info.channels);
  // An automatic threshold reads the frames twice, so the total is doubled to let the percentage
  // run once from 0 to 100.
  Progress progress(file, (toFrame - readFrom) * (plan.thresholdDb ? 1 : 2), info.Seconds());

  // The noise floor of each channel over the part.
  std::vector<ChannelCalls> result(wanted.size());
  for (size_t k = 0; k < wanted.size(); ++k) result[k].channel = wanted[k];
  if (!plan.thresholdDb) {
    std::vector<CallEnvelope> envelopes;
    std::vector<LevelHistogram> levels(wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k)
      envelopes.emplace_back(rate, plan.lowHz, plan.highHz);
    // Makes the callback that adds a channel's window to its histogram. Only windows centred
    // inside the part count, which keeps the lead-in out of the noise floor. WindowCentre counts
    // from the first frame fed, hence the added readFrom. The inner lambda copies k because the
    // parameter is gone by the time it is called.
    const auto count = [&](size_t k) {
      return [&, k] {
        const CallEnvelope& e = envelopes[k];
        const double centre = static_cast<double>(readFrom) + e.WindowCentre();
        if (centre >= static_cast<double>(fromFrame) && centre < static_cast<double>(toFrame)) {
          levels[k].Add(e.SamplePower(), e.WindowPower());
        }
      };
    };
    ReadFrames(
        reader, readFrom, toFrame, progress, [] { return false; },
        [&](const float* block, size_t frames, int64_t) {
          // Two channels at a time, filtered side by side.
          for (size_t k = 0; k < wanted.size(); k += 2) {
            // The samples of the channels are interleaved: channel 2 of a stereo file starts at
            // block + 1 and goes on every 2 floats.
            const float* in = block + (wanted[k] - 1);
            if (k + 1 < wanted.size()) {
              CallEnvelope::FeedPair(envelopes[k], envelopes[k + 1], in,
                                     block + (wanted[k + 1] - 1), stride, frames, count(k),
                                     count(k + 1));
            } else {
              envelopes[k].Feed(in, stride, frames, count(k));
            }
          }
        });
    for (size_t k = 0; k < wanted.size(); ++k) {
      result[k].floorDb = levels[k].FloorDb();
      result[k].thresholdDb = levels[k].AutoThresholdDb();
    }
  } else {
    for (ChannelCalls& c : result) c.thresholdDb = *plan.thresholdDb;
  }

  // The calls.
  std::vector<std::unique_ptr<CallDetector>> detectors;
  const double traceFrom = out.fromMs;
  // Without --to, a part from 30 s on in a recording of 300 s is drawn from 30000 to 90000 ms,
  // though its calls are sought up to the end.
  const double traceTo = plan.toS ? out.toMs : std::min(out.toMs, out.fromMs + kTraceSpanMs);
  for (size_t k = 0; k < wanted.size(); ++k) {
    DetectionSettings s;
    s.rateHz = rate;
    s.lowHz = plan.lowHz;
    s.highHz = plan.highHz;
    s.thresholdDb = result[k].thresholdDb;
    s.minGapMs = plan.minGapMs;
    s.minCallMs = plan.minCallMs;
    // The detector is told the frame the reading starts at, since its times are compared below
    // with times counted from the recording's start.
    auto d = std::make_unique<CallDetector>(s, readFrom);
    d->CountLoudestFrom(fromFrame);
    if (traceColumns > 0) {
      EnvelopeTrace& trace = result[k].trace;
      trace.fromMs = traceFrom;
      trace.toMs = traceTo;
      trace.columns.assign(static_cast<size_t>(traceColumns), std::nullopt);
      // The callback keeps a reference into result, which got its full size before and must not be
      // resized while the detectors are fed.
      d->OnEnvelope([&trace, rate](double frame, double power) {
        const double ms = frame * 1000 / rate;
        if (ms < trace.fromMs || ms >= trace.toMs) return;
        // With 800 columns over 60000 ms each spans 75 ms, so 30000 ms after the start falls in
        // column 400. The min catches a quotient that rounds up to the number of columns.
        const auto column =
            std::min(trace.columns.size() - 1,
                     static_cast<size_t>((ms - trace.fromMs) / (trace.toMs - trace.fromMs) *
                                         static_cast<double>(trace.columns.size())));
        const double db = LevelDb(power);
        auto& c = trace.columns[column];
        // Each column holds the lowest and highest level that fell into it; one that got none
        // stays nullopt, apart from a column of silence.
        c = c ? std::make_pair(std::min(c->first, db), std::max(c->second, db))
              : std::make_pair(db, db);
      });
    }
    detectors.push_back(std::move(d));
  }
  // A call under way at the part's end is followed to its end.
  const auto busy = [&] {
    return std::any_of(detectors.begin(), detectors.end(),
                       [](const auto& d) { return !d->Idle(); });
  };
  int64_t readTo = readFrom;
  // The second pass seeks back to readFrom and, unlike the first, goes on past toFrame while a
  // detector is busy.
  ReadFrames(reader, readFrom, toFrame, progress, busy,
             [&](const float* block, size_t frames, int64_t at) {
               for (size_t k = 0; k < wanted.size(); k += 2) {
                 const float* in = block + (wanted[k] - 1);
                 if (k + 1 < wanted.size()) {
                   CallDetector::FeedPair(*detectors[k], *detectors[k + 1], in,
                                          block + (wanted[k + 1] - 1), stride, frames);
                 } else {
                   detectors[k]->Feed(in, stride, frames);
                 }
               }
               // Remembers how far the reading got, which tells below whether it reached the
               // recording's end.
               readTo = at + static_cast<int64_t>(frames);
             });
  for (size_t k = 0; k < wanted.size(); ++k) {
    CallDetector& d = *detectors[k];
    // Past the recording's end there is silence; where the reading stopped early nothing is
    // under way.
    if (readTo >= info.frames) d.Finish();
    // The callback refers to this channel's trace, so it is dropped before result is moved out.
    d.OnEnvelope(nullptr);
    result[k].loudestDb = d.LoudestDb();
    for (const DetectedCall& call : d.Calls()) {
      // The onset alone decides: for a part of 10 to 20 s a call starting at 9950 ms is left out
      // even if it sounds on into the part, and one starting at 19990 ms is kept whole.
      if (call.onsetMs >= out.fromMs && call.onsetMs < out.toMs) result[k].calls.push_back(call);
    }
  }
  out.channels = std::move(result);
  return out;
}

}  // namespace chorvox::cli
