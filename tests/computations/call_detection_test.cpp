// SPDX-License-Identifier: MIT
// Calls found in sounds made here: clean, in noise, beside louder sounds out of the band, and
// fed in blocks of any size.
#include "computations/call_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "computations/band_pass.h"
#include "support/recordings.h"

namespace chorvox {
namespace {

using testing::Sound;

constexpr double kAmplitude = 6000.0 / 32768;  // the simulation's call sound
constexpr double kStepMs = 13.05;
// 261 ms. A call is ten pulses on the even steps from 0 to 18, and the last sounds through step 19
// too, so the call ends in sound and its offset is the onset plus all 20 steps.
constexpr double kCallMs = 20 * kStepMs;
// The share of a square wave's power in its fundamental and third harmonic.
const double kFirstTwoHarmonics = 8 / (std::numbers::pi * std::numbers::pi) * (1 + 1.0 / 9);

std::vector<DetectedCall> Detect(const Sound& s, int channel, DetectionSettings settings,
                                 size_t block = 4096) {
  settings.rateHz = s.rateHz;
  CallDetector detector(settings, 0);
  const size_t frames = s.Frames();
  for (size_t at = 0; at < frames; at += block) {
    // Samples are interleaved: the pointer starts on the wanted channel and the stride skips the
    // others. For channel 1 of two and blocks of 37 frames, the second block starts at sample 37 *
    // 2 + 1 = 75.
    detector.Feed(s.samples.data() + at * s.channels + channel, static_cast<size_t>(s.channels),
                  std::min(block, frames - at));
  }
  // Finish comes before Calls so that a call still sounding at the last frame is closed and
  // counted.
  detector.Finish();
  return detector.Calls();
}

// The automatic threshold of a channel, as a first pass finds it.
double AutoThreshold(const Sound& s, int channel, double lowHz, double highHz) {
  CallEnvelope envelope(s.rateHz, lowHz, highHz);
  LevelHistogram levels;
  envelope.Feed(s.samples.data() + channel, static_cast<size_t>(s.channels), s.Frames(),
                [&] { levels.Add(envelope.SamplePower(), envelope.WindowPower()); });
  // The median level plus 10 dB, so it follows the background only while calls fill less than half
  // of the sound.
  return levels.AutoThresholdDb();
}

// Calls of the simulation at irregular onsets, the first at `firstMs`.
std::vector<double> Onsets(int count, double firstMs) {
  std::vector<double> onsets;
  // k * 37 % 11 runs 0, 4, 8, 1 and so on, so onsets lie 753.2 or 606.9 ms apart. That leaves at
  // least 345.9 ms of quiet after a call of 261 ms, far more than the gaps inside one.
  for (int k = 0; k < count; ++k) onsets.push_back(firstMs + k * 700.0 + (k * 37 % 11) * 13.3);
  return onsets;
}

void ExpectCalls(const std::vector<DetectedCall>& found, const std::vector<double>& onsets,
                 double onsetToleranceMs, double offsetToleranceMs) {
  ASSERT_EQ(found.size(), onsets.size());
  for (size_t k = 0; k < onsets.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    EXPECT_NEAR(found[k].onsetMs, onsets[k], onsetToleranceMs);
    EXPECT_NEAR(found[k].offsetMs, onsets[k] + kCallMs, offsetToleranceMs);
  }
}

TEST(CallDetection, CleanCallsAreFoundAtTheirEdgesAtEveryRateWithAndWithoutABand) {
  struct Case {
    int rate;
    double lowHz, highHz;
    // Unfiltered, a square wave's power is its amplitude squared, here -14.7 dB. In the band only
    // the fundamental and third harmonic remain, 0.90 of the power or -15.2 dB.
    double peakDb;  // the envelope of the square wave in the band
  } cases[] = {
      {44100, 2000, 10000, 10 * std::log10(kAmplitude * kAmplitude * kFirstTwoHarmonics)},
      {48000, 2000, 10000, 10 * std::log10(kAmplitude * kAmplitude * kFirstTwoHarmonics)},
      {96000, 2000, 10000, 10 * std::log10(kAmplitude * kAmplitude * kFirstTwoHarmonics)},
      {48000, 0, 0, 20 * std::log10(kAmplitude)},
      {8000, 0, 0, 20 * std::log10(kAmplitude)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, band " + std::to_string(c.lowHz) + ".." +
                 std::to_string(c.highHz));
    Sound s = testing::Silence(12, c.rate);
    const std::vector<double> onsets = Onsets(15, 250);
    for (const double on : onsets) testing::AddCall(s, 0, on, kStepMs, kAmplitude);
    DetectionSettings settings;
    settings.lowHz = c.lowHz;
    settings.highHz = c.highHz;
    settings.thresholdDb = AutoThreshold(s, 0, c.lowHz, c.highHz);
    // The calls cover 3.9 of the 12 seconds, so the median is digital silence and the threshold
    // rests on the lowest floor.
    EXPECT_DOUBLE_EQ(settings.thresholdDb, kLowestFloorDb + kThresholdAboveFloorDb);
    const std::vector<DetectedCall> found = Detect(s, 0, settings);
    ExpectCalls(found, onsets, 0.25, 0.25);
    for (const DetectedCall& call : found) EXPECT_NEAR(call.peakDb, c.peakDb, 0.5);
  }
}

TEST(CallDetection, CallsAtTheVeryStartAndEndOfTheSoundAreWhole) {
  Sound s = testing::Silence(2.0);
  testing::AddCall(s, 0, 0, kStepMs, kAmplitude);
  // This call runs from 1739 ms to the last frame, with no quiet after it to mark its offset, as
  // the first has none before it to mark its onset.
  testing::AddCall(s, 0, 2000 - kCallMs, kStepMs, kAmplitude);
  DetectionSettings settings;
  settings.lowHz = 2000;
  settings.highHz = 10000;
  settings.thresholdDb = -60;
  ExpectCalls(Detect(s, 0, settings), {0, 2000 - kCallMs}, 0.25, 0.25);
}

TEST(CallDetection, PulsesJoinWithinTheSmallestGapAndShortCallsAreDropped) {
  // Ten pulses of 13.05 ms, 13.05 ms apart, then 200 ms on a 5 ms click.
  Sound s = testing::Silence(1.0);
  testing::AddCall(s, 0, 100, kStepMs, kAmplitude);
  testing::AddSquare(s, 0, 561, 566, 3000, kAmplitude);
  DetectionSettings settings;
  settings.lowHz = 2000;
  settings.highHz = 10000;
  settings.thresholdDb = -60;
  // A gap of 30 ms joins the pulses, 13.05 ms apart, into one call; the 5 ms click is then dropped
  // at a shortest call of 10 ms and kept at 4, giving 1 and 2. A gap of 10 ms leaves ten pulses
  // and the click, 11 calls; at 14 ms only the last pulse, 26.1 ms long, remains.
  struct Case {
    double minGapMs, minCallMs;
    size_t calls;
  } cases[] = {{30, 10, 1}, {30, 4, 2}, {10, 4, 11}, {10, 14, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.minGapMs) + ", call " + std::to_string(c.minCallMs));
    settings.minGapMs = c.minGapMs;
    settings.minCallMs = c.minCallMs;
    const std::vector<DetectedCall> found = Detect(s, 0, settings);
    ASSERT_EQ(found.size(), c.calls);
    // Apart, the pulses are shorter than 14 ms but for the last, which lasts two steps.
    if (c.calls == 1) {
      EXPECT_NEAR(found[0].onsetMs, c.minGapMs == 30 ? 100 : 100 + 18 * kStepMs, 0.25);
      EXPECT_NEAR(found[0].offsetMs, 100 + kCallMs, 0.25);
    }
    if (c.calls == 2) {
      EXPECT_NEAR(found[1].onsetMs, 561, 0.25);
    }
    if (c.calls == 11) {
      for (int p = 0; p < 10; ++p) {
        EXPECT_NEAR(found[static_cast<size_t>(p)].onsetMs, 100 + 2 * p * kStepMs, 0.25);
      }
    }
  }
}

TEST(CallDetection, BlocksOfAnySizeFindTheSameCalls) {
  Sound s = testing::Silence(3.0, 44100, 2);
  for (const double on : Onsets(4, 30)) testing::AddCall(s, 1, on, kStepMs, kAmplitude);
  testing::AddNoise(s, 0.002, 5);
  DetectionSettings settings;
  settings.lowHz = 1500;
  settings.highHz = 9000;
  settings.thresholdDb = -40;
  const std::vector<DetectedCall> whole = Detect(s, 1, settings, s.Frames());
  ASSERT_EQ(whole.size(), 4u);
  // Fed one frame at a time or in larger blocks, the detector has to carry its state from one Feed
  // to the next, or edges and peaks would move at the seams.
  for (const size_t block : {size_t{1}, size_t{37}, size_t{4096}}) {
    const std::vector<DetectedCall> pieces = Detect(s, 1, settings, block);
    ASSERT_EQ(pieces.size(), whole.size()) << block;
    for (size_t k = 0; k < whole.size(); ++k) {
      EXPECT_DOUBLE_EQ(pieces[k].onsetMs, whole[k].onsetMs);
      EXPECT_DOUBLE_EQ(pieces[k].offsetMs, whole[k].offsetMs);
      EXPECT_DOUBLE_EQ(pieces[k].peakDb, whole[k].peakDb);
    }
  }
}

TEST(CallDetection, CallsTenDecibelsAboveWhiteNoiseInTheBandKeepTheirOnsetsWithinAMillisecond) {
  for (const int rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    Sound s = testing::Silence(61, rate);
    const std::vector<double> onsets = Onsets(80, 200);
    for (const double on : onsets) testing::AddCall(s, 0, on, kStepMs, kAmplitude);
    // The noise is set by its power within the 8000 Hz of the band. White noise spreads up to half
    // the sample rate, so sigma has to grow with the rate to keep the same 10 dB.
    testing::AddNoise(s, testing::NoiseSigmaFor(kAmplitude, kFirstTwoHarmonics, 10, 8000, rate),
                      static_cast<unsigned>(rate));
    DetectionSettings settings;
    settings.lowHz = 2000;
    settings.highHz = 10000;
    settings.thresholdDb = AutoThreshold(s, 0, 2000, 10000);
    ExpectCalls(Detect(s, 0, settings), onsets, 1.0, 3.0);
  }
}

TEST(CallDetection, LouderSoundsOutsideTheBandAreNoCalls) {
  Sound s = testing::Silence(12);
  const std::vector<double> onsets = Onsets(15, 400);
  for (const double on : onsets) testing::AddCall(s, 0, on, kStepMs, kAmplitude);
  // A hum 10 dB louder than the calls at 500 Hz, in swells that overlap the calls, over noise
  // 40 dB under them.
  std::vector<double> swells;
  for (double from = 100; from < 11500; from += 530) {
    swells.push_back(from);
    // A sine's power is half its amplitude squared, so a factor of sqrt(20) gives 20 / 2 = 10
    // times the power of the square wave, which is 10 dB.
    testing::AddSwellingSine(s, 0, from, from + 180, 500, kAmplitude * std::sqrt(20.0), 20);
  }
  testing::AddNoise(s, testing::NoiseSigmaFor(kAmplitude, kFirstTwoHarmonics, 40, 8000, 48000), 9);
  DetectionSettings settings;
  settings.lowHz = 2000;
  settings.highHz = 10000;
  settings.thresholdDb = AutoThreshold(s, 0, 2000, 10000);
  ExpectCalls(Detect(s, 0, settings), onsets, 1.0, 1.0);
  // Without the band the swells that start apart from the calls are found as well.
  settings.lowHz = settings.highHz = 0;
  settings.thresholdDb = AutoThreshold(s, 0, 0, 0);
  int swellsFound = 0;
  for (const DetectedCall& call : Detect(s, 0, settings)) {
    // Swells start 530 ms apart, so a call within 20 ms of a start matches one swell at most, and
    // the comparison adds 1 or 0.
    for (const double from : swells) swellsFound += std::fabs(call.onsetMs - from) < 20;
  }
  // Of the 22 swells, those that begin while a call sounds can join it and have no onset of their
  // own, so only a lower bound is asked.
  EXPECT_GE(swellsFound, 10);
}

TEST(CallDetection, TheLoudestLevelIsCountedFromTheFrameAskedFor) {
  Sound s = testing::Silence(1.0);
  testing::AddSquare(s, 0, 100, 200, 3000, 0.5);
  testing::AddSquare(s, 0, 600, 700, 3000, 0.05);
  DetectionSettings settings;
  settings.thresholdDb = 0;  // above both
  CallDetector detector(settings, 0);
  // The first tone, at -6 dB, ends at 200 ms, before counting begins at frame 19200. What is left
  // is the second tone at -26 dB; if the first counted, the level would be 20 dB too high.
  detector.CountLoudestFrom(testing::FrameOf(400, 48000));
  detector.Feed(s.samples.data(), 1, s.Frames());
  detector.Finish();
  EXPECT_TRUE(detector.Calls().empty());
  EXPECT_NEAR(detector.LoudestDb(), 20 * std::log10(0.05), 0.2);
}

TEST(BandPass, PassesItsBandAndCutsAnOctaveBesideIt) {
  const auto gainDb = [](double rate, double lo, double hi, double hz) {
    BandPass filter(rate, lo, hi);
    const size_t n = static_cast<size_t>(rate);  // one second; the last half measured
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i) {
      in[i] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    std::vector<double> out(n);
    filter.Process(in.data(), 1, n, out.data());
    double power = 0;
    // The first half second is left out, so the filter's start-up does not count.
    for (size_t i = n / 2; i < n; ++i) power += out[i] * out[i];
    // The mean power over that of a unit sine, 0.5: an unchanged sine gives 0 dB, one of half the
    // amplitude -6 dB.
    return 10 * std::log10(power / (n / 2) / 0.5);
  };
  struct Case {
    double rate, lo, hi, hz, lowestDb, highestDb;
  } cases[] = {
      {48000, 2000, 10000, 4500, -0.1, 0.1},   // the middle of the band
      {48000, 2000, 10000, 2000, -3.2, -2.8},  // its edges, -3 dB
      {48000, 2000, 10000, 10000, -3.2, -2.8},
      {48000, 2000, 10000, 1000, -100, -23.5},  // an octave beside it, 24 dB and more
      {48000, 2000, 10000, 20000, -100, -23.5},
      {44100, 0, 0, 100, -0.2, 0.1},         // no band: only a constant offset goes
      {96000, 2500, 3500, 3000, -2.5, 0.1},  // a narrow band: its edges overlap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz through " + std::to_string(c.lo) + ".." +
                 std::to_string(c.hi));
    const double db = gainDb(c.rate, c.lo, c.hi, c.hz);
    // A filter that lets nothing through gives minus infinity here, which even the lower limit of
    // -100 dB refuses.
    EXPECT_GE(db, c.lowestDb);
    EXPECT_LE(db, c.highestDb);
  }
}

TEST(LevelHistogram, TheFloorIsTheMedianLevelAndDigitalSilenceCountsAsMinus100Decibels) {
  LevelHistogram silence;
  for (int k = 0; k < 1000; ++k) silence.Add(0, 0);
  EXPECT_DOUBLE_EQ(silence.MedianDb(), kLowestLevelDb);
  EXPECT_DOUBLE_EQ(silence.AutoThresholdDb(), -90);

  LevelHistogram levels;
  // 60 % of the levels at -50 dB, the rest louder: the median is -50 dB.
  for (int k = 0; k < 600; ++k) levels.Add(PowerOfLevel(-50), PowerOfLevel(-50));
  // The louder levels run from -10 to -16 dB as samples, with the window power at -8. The loudest
  // level has to come from the window power, since no sample level here passes -10.
  for (int k = 0; k < 400; ++k) levels.Add(PowerOfLevel(-10 - k % 7), PowerOfLevel(-8));
  EXPECT_NEAR(levels.MedianDb(), -50, 0.1);
  EXPECT_NEAR(levels.AutoThresholdDb(), -40, 0.1);
  EXPECT_NEAR(levels.LoudestDb(), -8, 1e-9);
}

}  // namespace
}  // namespace chorvox
