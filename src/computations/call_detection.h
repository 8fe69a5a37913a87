// SPDX-License-Identifier: MIT
#pragma once
// Calls found in one channel of a recording. The channel is band-pass filtered and its power
// summed in hops of about a quarter millisecond; the envelope is the hops' mean over a window
// of 4 ms. A call starts where the envelope rises to the threshold and ends where it falls
// 3 dB below it again; each start and end is then placed on the step in the hops' power
// around it, less the filter's delay. Pulses closer than the smallest gap are one call, and
// calls shorter than the shortest call are dropped. Samples go in block by block, so that the
// memory needed does not grow with the recording.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "computations/band_pass.h"

namespace chorvox {

inline constexpr double kEnvelopeWindowMs = 4;
inline constexpr double kHopMs = 0.25;
// How much further back than a window before its crossing an edge may lie: a call's first
// pulse may rise above the threshold only late in noise, and under a low threshold the end of
// a call is followed by the filter's ringing.
inline constexpr double kRiseSearchMs = 20;
inline constexpr double kFallSearchMs = 1500;
inline constexpr double kHysteresisDb = 3;
// Envelope levels in dB relative to full scale (a full-scale square wave is 0 dB, a sine
// -3 dB); power below the lowest level counts as that level.
inline constexpr double kLowestLevelDb = -120;
// The automatic threshold: the noise floor plus 10 dB. The floor is the median level of the
// filtered samples' power (calls take less than half the time); a floor below -100 dB
// (digital silence between the calls) counts as -100 dB. For noise that median lies 3.4 dB
// below the mean power, so that calls 10 dB above the noise still rise clear of the
// threshold in the envelope.
inline constexpr double kThresholdAboveFloorDb = 10;
inline constexpr double kLowestFloorDb = -100;

double LevelDb(double power);
double PowerOfLevel(double db);

// The envelope of one channel: band-pass, hop power and window mean.
class CallEnvelope {
 public:
  CallEnvelope(double rateHz, double lowHz, double highHz);

  int HopSamples() const { return hopSamples_; }
  int WindowHops() const { return windowHops_; }
  double DelaySamples() const { return filter_.DelaySamples(); }
  // Hops completed so far; hop h holds samples [h, h + 1) x HopSamples() of the input.
  int64_t Hops() const { return hops_; }
  // The mean power of hop h; hops before the input (h < 0) are silent. Only the most recent
  // kRing hops are kept.
  double HopPower(int64_t h) const;
  // The mean of the last WindowHops() hops.
  double WindowPower() const;
  // Where the window of WindowPower() is centred, in samples of the input.
  double WindowCentre() const {
    return static_cast<double>(hops_ * hopSamples_) - windowHops_ * hopSamples_ / 2.0;
  }
  // The power of the last hop's first sample.
  double SamplePower() const { return samplePower_; }
  static constexpr int kRing = 8192;

  // Feeds `count` samples taken every `stride` floats of `samples`; after each completed hop
  // calls onHop().
  template <typename OnHop>
  void Feed(const float* samples, size_t stride, size_t count, OnHop&& onHop) {
    double filtered[kPiece];
    for (size_t done = 0; done < count;) {
      const size_t n = std::min(kPiece, count - done);
      filter_.Process(samples + done * stride, stride, n, filtered);
      FeedFiltered(filtered, n, onHop);
      done += n;
    }
  }
  // The same for two envelopes of the same band over two channels, filtered side by side.
  template <typename OnHopA, typename OnHopB>
  static void FeedPair(CallEnvelope& a, CallEnvelope& b, const float* samplesA,
                       const float* samplesB, size_t stride, size_t count, OnHopA&& onHopA,
                       OnHopB&& onHopB) {
    double filteredA[kPiece], filteredB[kPiece];
    for (size_t done = 0; done < count;) {
      const size_t n = std::min(kPiece, count - done);
      BandPass::ProcessPair(a.filter_, b.filter_, samplesA + done * stride,
                            samplesB + done * stride, stride, n, filteredA, filteredB);
      a.FeedFiltered(filteredA, n, onHopA);
      b.FeedFiltered(filteredB, n, onHopB);
      done += n;
    }
  }

 private:
  static constexpr size_t kPiece = 1024;
  // A hop's power is summed in four interleaved sums (by the sample's place in the hop, so
  // that the result does not depend on where the blocks of samples end), which lets the
  // additions overlap.
  template <typename OnHop>
  void FeedFiltered(const double* filtered, size_t n, OnHop&& onHop) {
    for (size_t i = 0; i < n; ++i) {
      const double power = filtered[i] * filtered[i];
      if (inHop_ == 0) samplePower_ = power;
      sums_[static_cast<size_t>(inHop_ & 3)] += power;
      if (++inHop_ == hopSamples_) {
        CompleteHop();
        onHop();
      }
    }
  }
  void CompleteHop();

  BandPass filter_;
  int hopSamples_ = 1;
  int windowHops_ = 1;
  int inHop_ = 0;
  std::array<double, 4> sums_{};
  double samplePower_ = 0;
  int64_t hops_ = 0;
  std::array<double, kRing> ring_{};
  double windowSum_ = 0;
};

// What the detector is told besides the samples.
struct DetectionSettings {
  double rateHz = 48000;
  double lowHz = 0, highHz = 0;  // the band; 0: no bottom (only a constant offset removed), no top
  double thresholdDb = -60;
  double minGapMs = 30;
  double minCallMs = 10;
};

struct DetectedCall {
  double onsetMs = 0;
  double offsetMs = 0;
  double peakDb = 0;
};

// The median level of the power of single samples (one per hop) over a part of a channel,
// in steps of 0.1 dB, and the loudest level of the envelope.
class LevelHistogram {
 public:
  void Add(double samplePower, double windowPower);
  // The median level in dB (kLowestLevelDb when nothing was added) and the loudest level.
  double MedianDb() const;
  double LoudestDb() const { return LevelDb(loudest_); }
  // The noise floor and the automatic threshold from the median, as described above.
  double FloorDb() const;
  double AutoThresholdDb() const;

 private:
  static constexpr double kStepDb = 0.1;
  static constexpr double kTopDb = 20;
  std::array<int64_t, static_cast<size_t>((kTopDb - kLowestLevelDb) / kStepDb) + 1> bins_{};
  int64_t count_ = 0;
  double loudest_ = 0;
};

class CallDetector {
 public:
  // `startFrame` is the frame of the recording where the samples fed begin; the times of the
  // calls count from the recording's start. Before `startFrame` the channel counts as silent.
  CallDetector(const DetectionSettings& settings, int64_t startFrame);

  void Feed(const float* samples, size_t stride, size_t count);
  // Two detectors of the same band fed from two channels at once.
  static void FeedPair(CallDetector& a, CallDetector& b, const float* samplesA,
                       const float* samplesB, size_t stride, size_t count);
  // The channel ends: what follows counts as silence, and the last call is completed.
  void Finish();
  // Nothing is under way: no call open or waiting for its edges or for a following pulse.
  bool Idle() const;

  // The calls found so far, in time order (a call is added once no later pulse can join it).
  const std::vector<DetectedCall>& Calls() const { return calls_; }
  // The loudest envelope level seen from frame `loudestFrom` on.
  double LoudestDb() const { return LevelDb(loudest_); }
  void CountLoudestFrom(int64_t frame) { loudestFrom_ = frame; }
  // Called with every value of the envelope and the frame at its window's centre.
  void OnEnvelope(std::function<void(double frame, double power)> listener) {
    onEnvelope_ = std::move(listener);
  }

 private:
  // A stretch above the threshold, its edges placed once the hops after them are in.
  struct Region {
    double onset = 0, offset = 0;  // frames of the recording
    double peak = 0;
    int64_t riseHop = 0, fallHop = -1;  // the crossings; -1: not yet fallen
    int64_t sinceHop = 0;               // the fall before the rise
    bool risePlaced = false, fallPlaced = false;
  };
  void OnHop();
  // The frame of the step in hop power that the crossing at hop `crossing` marks, looked for
  // after hop `since` (the region's rise for a fall, the last fall for a rise).
  double Edge(int64_t crossing, int64_t since, bool rising) const;
  void PlaceEdges(int64_t hop);
  void RegionDone(const Region& region);
  void Emit();

  DetectionSettings settings_;
  CallEnvelope envelope_;
  int64_t startFrame_ = 0;
  double upPower_ = 0, downPower_ = 0;
  int edgeHops_ = 2;   // the step is placed within this many hops on either side
  int meanHops_ = 16;  // the levels on either side are the means of this many hops
  int riseSearchHops_ = 80, fallSearchHops_ = 6000;  // kRiseSearchMs, kFallSearchMs
  int64_t lastFallHop_ = std::numeric_limits<int64_t>::min() / 2;
  std::vector<Region> regions_;  // in time order; the last is open while the channel is loud
  bool loud_ = false;
  bool havePending_ = false;
  Region pending_;  // the last call, open to pulses that follow within the smallest gap
  std::vector<DetectedCall> calls_;
  double loudest_ = 0;
  int64_t loudestFrom_ = 0;
  double delaySamples_ = 0;
  std::function<void(double, double)> onEnvelope_;
};

}  // namespace chorvox
