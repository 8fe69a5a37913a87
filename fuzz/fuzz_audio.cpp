// SPDX-License-Identifier: MIT
// Arbitrary bytes as a recording: opened and read in blocks as `calls detect` reads a file,
// each of its first channels through the noise floor and the call detection in a band the
// input chooses, and the calls found drawn as the picture of `calls detect --plot`.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "computations/call_detection.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "screens/calls_plot.h"

namespace {

using namespace chorvox;

// Enough sound to pass through every stage, few enough frames to keep each input quick.
constexpr int64_t kMostFrames = 200000;
constexpr int kMostChannels = 4;
constexpr size_t kBlock = 4093;

std::vector<float> Decode(AudioReader& reader, int64_t from) {
  const AudioInfo& info = reader.Info();
  reader.Seek(from);
  std::vector<float> samples;
  std::vector<float> block(kBlock * static_cast<size_t>(info.channels));
  for (int64_t done = 0; done < kMostFrames;) {
    const size_t got = reader.Read(block.data(), kBlock);
    if (got == 0) break;
    samples.insert(samples.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(got * info.channels));
    done += static_cast<int64_t>(got);
  }
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  MemoryBytes file(std::string(reinterpret_cast<const char*>(bytes), size));
  std::unique_ptr<AudioReader> reader;
  std::vector<float> samples;
  try {
    reader = std::make_unique<AudioReader>(file, "fuzz.wav");
    // From the start, or from a frame the input's last byte names.
    const int64_t from = size > 0 ? reader->Info().frames * bytes[size - 1] / 512 : 0;
    samples = Decode(*reader, from);
  } catch (const AudioFileError&) {
    return 0;
  } catch (const IoError&) {
    return 0;
  }
  const AudioInfo& info = reader->Info();
  const size_t stride = static_cast<size_t>(info.channels);
  const size_t frames = samples.size() / stride;
  if (frames == 0) return 0;  // the commands refuse a recording without sound
  // The whole band, or one that the rate allows.
  const double rate = info.rateHz;
  const bool band = size > 1 && bytes[0] % 2 == 1 && rate >= 400;
  const double low = band ? 50 + bytes[1] % 100 : 0, high = band ? rate / 2.5 : 0;
  CallsPlotData plot;
  plot.title = "fuzz";
  plot.toMs = frames * 1000.0 / rate;
  for (int c = 0; c < std::min(info.channels, kMostChannels); ++c) {
    CallEnvelope envelope(rate, low, high);
    LevelHistogram levels;
    envelope.Feed(samples.data() + c, stride, frames,
                  [&] { levels.Add(envelope.SamplePower(), envelope.WindowPower()); });
    DetectionSettings settings;
    settings.rateHz = rate;
    settings.lowHz = low;
    settings.highHz = high;
    settings.thresholdDb = levels.AutoThresholdDb();
    settings.minGapMs = size > 2 ? bytes[2] % 60 : 30;
    settings.minCallMs = size > 3 ? bytes[3] % 30 : 10;
    CallDetector detector(settings, 0);
    CallsPlotChannel channel;
    channel.channel = c + 1;
    channel.thresholdDb = settings.thresholdDb;
    channel.columns.assign(kCallsPlotColumns, std::nullopt);
    detector.OnEnvelope([&](double frame, double power) {
      const auto column = static_cast<size_t>(
          std::clamp(frame / std::max<double>(1.0, static_cast<double>(frames)) * kCallsPlotColumns,
                     0.0, kCallsPlotColumns - 1.0));
      const double db = LevelDb(power);
      auto& slot = channel.columns[column];
      slot = slot ? std::make_pair(std::min(slot->first, db), std::max(slot->second, db))
                  : std::make_pair(db, db);
    });
    detector.Feed(samples.data() + c, stride, frames);
    detector.Finish();
    channel.calls = detector.Calls();
    plot.channels.push_back(std::move(channel));
  }
  HeadlessDevice device;
  Platform p(device);
  DrawCallsPlotScreen(p, plot);
  return 0;
}
