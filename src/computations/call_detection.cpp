// SPDX-License-Identifier: MIT
#include "computations/call_detection.h"

#include <cmath>

#include "model/oscillator.h"

namespace chorvox {
namespace {

constexpr double kSilentPower = 1e-12;  // kLowestLevelDb
// After a hop sum has been carried this many hops it is summed afresh, so that rounding
// cannot pile up over hours.
constexpr int64_t kResumEvery = 4096;
// How long the end of a channel is followed by silence at most, in seconds, to close a call.
constexpr double kMostTailSeconds = 2;

}  // namespace

double LevelDb(double power) {
  return 10 * std::log10(std::max(power, kSilentPower));
}

double PowerOfLevel(double db) {
  return std::pow(10.0, db / 10);
}

CallEnvelope::CallEnvelope(double rateHz, double lowHz, double highHz)
    : filter_(rateHz, lowHz, highHz) {
  hopSamples_ = std::max<int>(1, static_cast<int>(Nearest(rateHz * kHopMs / 1000)));
  const double hopMs = hopSamples_ * 1000 / rateHz;
  windowHops_ = std::clamp<int>(static_cast<int>(Nearest(kEnvelopeWindowMs / hopMs)), 2, kRing / 4);
}

double CallEnvelope::HopPower(int64_t h) const {
  if (h < 0 || h >= hops_ || h < hops_ - kRing) return 0;
  return ring_[static_cast<size_t>(h % kRing)];
}

double CallEnvelope::WindowPower() const {
  return std::max(0.0, windowSum_ / windowHops_);
}

void CallEnvelope::CompleteHop() {
  const double power = ((sums_[0] + sums_[1]) + (sums_[2] + sums_[3])) / hopSamples_;
  sums_ = {};
  inHop_ = 0;
  windowSum_ += power - HopPower(hops_ - windowHops_);
  ring_[static_cast<size_t>(hops_ % kRing)] = power;
  ++hops_;
  if (hops_ % kResumEvery == 0) {
    windowSum_ = 0;
    for (int64_t h = hops_ - windowHops_; h < hops_; ++h) windowSum_ += HopPower(h);
  }
}

void LevelHistogram::Add(double samplePower, double windowPower) {
  const double db = std::isnan(samplePower) ? kLowestLevelDb : LevelDb(samplePower);
  const auto bin = static_cast<size_t>(
      std::clamp((db - kLowestLevelDb) / kStepDb, 0.0, static_cast<double>(bins_.size() - 1)));
  ++bins_[bin];
  ++count_;
  loudest_ = std::max(loudest_, windowPower);
}

double LevelHistogram::MedianDb() const {
  int64_t seen = 0;
  for (size_t bin = 0; bin < bins_.size(); ++bin) {
    seen += bins_[bin];
    if (2 * seen >= count_ && seen > 0) {
      return bin == 0 ? kLowestLevelDb
                      : kLowestLevelDb + (static_cast<double>(bin) + 0.5) * kStepDb;
    }
  }
  return kLowestLevelDb;
}

double LevelHistogram::FloorDb() const {
  return std::max(MedianDb(), kLowestFloorDb);
}

double LevelHistogram::AutoThresholdDb() const {
  return FloorDb() + kThresholdAboveFloorDb;
}

CallDetector::CallDetector(const DetectionSettings& settings, int64_t startFrame)
    : settings_(settings),
      envelope_(settings.rateHz, settings.lowHz, settings.highHz),
      startFrame_(startFrame),
      loudestFrom_(startFrame) {
  upPower_ = PowerOfLevel(settings.thresholdDb);
  downPower_ = PowerOfLevel(settings.thresholdDb - kHysteresisDb);
  meanHops_ = envelope_.WindowHops();
  const double hopMs = envelope_.HopSamples() * 1000 / settings.rateHz;
  const int most = CallEnvelope::kRing - 4 * envelope_.WindowHops() - 64;
  riseSearchHops_ = std::clamp(static_cast<int>(Nearest(kRiseSearchMs / hopMs)), 1, most);
  fallSearchHops_ = std::clamp(static_cast<int>(Nearest(kFallSearchMs / hopMs)), 1, most);
  delaySamples_ = envelope_.DelaySamples();
}

void CallDetector::Feed(const float* samples, size_t stride, size_t count) {
  envelope_.Feed(samples, stride, count, [this] { OnHop(); });
}

void CallDetector::FeedPair(CallDetector& a, CallDetector& b, const float* samplesA,
                            const float* samplesB, size_t stride, size_t count) {
  CallEnvelope::FeedPair(
      a.envelope_, b.envelope_, samplesA, samplesB, stride, count, [&a] { a.OnHop(); },
      [&b] { b.OnHop(); });
}

void CallDetector::Finish() {
  const int hop = envelope_.HopSamples();
  const auto most = static_cast<int64_t>(kMostTailSeconds * settings_.rateHz / hop);
  const std::vector<float> silence(static_cast<size_t>(hop) * 64, 0.0f);
  for (int64_t fed = 0; (loud_ || !regions_.empty()) && fed < most; fed += 64) {
    Feed(silence.data(), 1, silence.size());
  }
  Emit();
}

bool CallDetector::Idle() const {
  return !loud_ && regions_.empty() && !havePending_;
}

void CallDetector::OnHop() {
  const int64_t h = envelope_.Hops() - 1;
  const double power = envelope_.WindowPower();
  const int hop = envelope_.HopSamples();
  const double centre = static_cast<double>(startFrame_) + envelope_.WindowCentre();
  if (centre >= static_cast<double>(loudestFrom_)) loudest_ = std::max(loudest_, power);
  if (onEnvelope_) onEnvelope_(centre, power);
  if (!loud_ && power >= upPower_) {
    loud_ = true;
    Region r;
    r.riseHop = h;
    r.sinceHop = lastFallHop_;
    r.peak = power;
    regions_.push_back(r);
  } else if (loud_) {
    Region& r = regions_.back();
    r.peak = std::max(r.peak, power);
    if (power < downPower_) {
      loud_ = false;
      r.fallHop = h;
      lastFallHop_ = h;
    }
  }
  PlaceEdges(h);
  // A call is complete once no pulse can follow within the smallest gap: a rise still to
  // come is placed at the earliest a window and the edge hops before its crossing.
  const double earliestOnset =
      startFrame_ + static_cast<double>(h - envelope_.WindowHops() - edgeHops_ - 2) * hop -
      delaySamples_;
  if (havePending_ && regions_.empty() &&
      earliestOnset - pending_.offset >= settings_.minGapMs * settings_.rateHz / 1000) {
    Emit();
  }
}

void CallDetector::PlaceEdges(int64_t hop) {
  const int64_t after = meanHops_ + edgeHops_ + 2;  // the hops an edge needs after its crossing
  for (Region& r : regions_) {
    if (!r.risePlaced && hop >= r.riseHop + after) {
      r.onset = Edge(r.riseHop, r.sinceHop, true);
      r.risePlaced = true;
    }
    if (r.fallHop >= 0 && !r.fallPlaced && hop >= r.fallHop + after) {
      r.offset = std::max(r.onset, Edge(r.fallHop, r.riseHop, false));
      r.fallPlaced = true;
    }
  }
  while (!regions_.empty() && regions_.front().risePlaced && regions_.front().fallPlaced) {
    const Region done = regions_.front();
    regions_.erase(regions_.begin());
    RegionDone(done);
  }
}

double CallDetector::Edge(int64_t crossing, int64_t since, bool rising) const {
  const auto mean = [this](int64_t from, int64_t count) {
    double sum = 0;
    for (int64_t h = from; h < from + count; ++h) sum += envelope_.HopPower(h);
    return sum / static_cast<double>(count);
  };
  // The hop boundary where the hops' amplitude changes most between the hops on either side
  // (amplitude, as a call's power in noise varies in proportion to its level), looked for
  // from the region's other crossing: a stretch above the threshold may begin late in a
  // call's first pulse when the envelope dips in noise, and end only once the filter's
  // ringing has died away under a low threshold. The first rise (last fall) of at least half
  // the largest change is taken, at its largest within the span it changes the means over.
  const int w = envelope_.WindowHops();
  const int64_t from =
      std::max(since + 1, crossing - w - (rising ? riseSearchHops_ : fallSearchHops_));
  const int64_t to = crossing + 2;
  std::vector<double> sums(1, 0.0);  // of the amplitudes from `from - meanHops_` on
  for (int64_t h = from - meanHops_; h < to + meanHops_; ++h) {
    sums.push_back(sums.back() + std::sqrt(envelope_.HopPower(h)));
  }
  const auto sumOf = [&](int64_t first, int64_t count) {
    const auto at = static_cast<size_t>(first - (from - meanHops_));
    return sums[at + static_cast<size_t>(count)] - sums[at];
  };
  std::vector<double> change;
  double most = 0;
  for (int64_t k = from; k <= to; ++k) {
    change.push_back((sumOf(k, meanHops_) - sumOf(k - meanHops_, meanHops_)) * (rising ? 1 : -1));
    most = std::max(most, change.back());
  }
  const size_t span = static_cast<size_t>(2 * meanHops_);
  size_t first = 0, last = change.size() - 1;
  if (rising) {
    while (first < last && change[first] < most / 2) ++first;
    last = std::min(last, first + span);
  } else {
    while (last > first && change[last] < most / 2) --last;
    first = last > span ? last - span : 0;
  }
  const auto begin = change.begin();
  const auto peak = std::max_element(begin + static_cast<std::ptrdiff_t>(first),
                                     begin + static_cast<std::ptrdiff_t>(last) + 1);
  const int64_t best = from + (peak - begin);
  // Within the hops around it the step is where a sharp change from the level before to the
  // level after would hold the same energy.
  const int m = edgeHops_;
  const double before = mean(best - m - meanHops_, meanHops_);
  const double after = mean(best + m, meanHops_);
  const double quiet = rising ? before : after;
  const double loud = rising ? after : before;
  double at = static_cast<double>(best);
  if (loud > quiet) {
    double share = 0;
    for (int64_t j = best - m; j < best + m; ++j) {
      share += (envelope_.HopPower(j) - quiet) / (loud - quiet);
    }
    at = rising ? static_cast<double>(best + m) - share : static_cast<double>(best - m) + share;
    at = std::clamp(at, static_cast<double>(best - m), static_cast<double>(best + m));
  }
  return static_cast<double>(startFrame_) + at * envelope_.HopSamples() - delaySamples_;
}

void CallDetector::RegionDone(const Region& region) {
  const double gapFrames = settings_.minGapMs * settings_.rateHz / 1000;
  if (havePending_ && region.onset - pending_.offset < gapFrames) {
    pending_.offset = std::max(pending_.offset, region.offset);
    pending_.peak = std::max(pending_.peak, region.peak);
    return;
  }
  Emit();
  pending_ = region;
  havePending_ = true;
}

void CallDetector::Emit() {
  if (!havePending_) return;
  havePending_ = false;
  const double toMs = 1000 / settings_.rateHz;
  const double onsetMs = std::max(0.0, pending_.onset) * toMs;
  const double offsetMs = std::max(0.0, pending_.offset) * toMs;
  if (offsetMs - onsetMs < settings_.minCallMs) return;
  calls_.push_back({onsetMs, offsetMs, LevelDb(pending_.peak)});
}

}  // namespace chorvox
