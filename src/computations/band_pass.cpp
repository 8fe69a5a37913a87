// SPDX-License-Identifier: MIT
#include "computations/band_pass.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace chorvox {
namespace {

// A fourth-order Butterworth response is two sections of these quality factors.
constexpr double kButterworthQ[2] = {0.54119610014619690, 1.3065629648763766};
constexpr double kOffsetCutHz = 20;
constexpr double kNoLowPassFraction = 0.45;  // of the rate: a top above it cuts nothing left

Biquad Section(double rateHz, double hz, double q, bool highPass) {
  const double w = 2 * std::numbers::pi * hz / rateHz;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  Biquad s;
  if (highPass) {
    s.b0 = (1 + c) / 2 / a0;
    s.b1 = -(1 + c) / a0;
  } else {
    s.b0 = (1 - c) / 2 / a0;
    s.b1 = (1 - c) / a0;
  }
  s.b2 = s.b0;
  s.a1 = -2 * c / a0;
  s.a2 = (1 - alpha) / a0;
  return s;
}

// A first-order high-pass: unlike a second-order one its tail after a sound never swings back
// above silence, which a low threshold would take for another pulse.
Biquad FirstOrderHighPass(double rateHz, double hz) {
  const double k = std::tan(std::numbers::pi * hz / rateHz);
  Biquad s;
  s.b0 = 1 / (1 + k);
  s.b1 = -s.b0;
  s.b2 = 0;
  s.a1 = (k - 1) / (k + 1);
  s.a2 = 0;
  return s;
}

// Runs all sections over every sample in turn, so that the sections' recursions overlap.
template <int N>
void Run(std::array<Biquad, 4>& sections, const float* in, size_t stride, size_t count,
         double* out) {
  std::array<Biquad, N> s;
  for (int k = 0; k < N; ++k) s[k] = sections[k];
  for (size_t i = 0; i < count; ++i) {
    double x = in[i * stride];
    for (int k = 0; k < N; ++k) x = s[k].Process(x);
    out[i] = x;
  }
  for (int k = 0; k < N; ++k) sections[k] = s[k];
}

// Two lanes of doubles: the same section of two filters, one lane each.
typedef double Lanes __attribute__((vector_size(16)));

struct LaneSection {
  Lanes b0, b1, b2, a1, a2, s1, s2;
};

template <int N>
void RunPair(std::array<Biquad, 4>& a, std::array<Biquad, 4>& b, const float* inA, const float* inB,
             size_t stride, size_t count, double* outA, double* outB) {
  std::array<LaneSection, N> s;
  for (int k = 0; k < N; ++k) {
    LaneSection& q = s[k];
    q.b0 = Lanes{a[k].b0, b[k].b0};
    q.b1 = Lanes{a[k].b1, b[k].b1};
    q.b2 = Lanes{a[k].b2, b[k].b2};
    q.a1 = Lanes{a[k].a1, b[k].a1};
    q.a2 = Lanes{a[k].a2, b[k].a2};
    q.s1 = Lanes{a[k].s1, b[k].s1};
    q.s2 = Lanes{a[k].s2, b[k].s2};
  }
  for (size_t i = 0; i < count; ++i) {
    Lanes x = {inA[i * stride], inB[i * stride]};
    for (int k = 0; k < N; ++k) {
      LaneSection& q = s[k];
      const Lanes y = q.b0 * x + q.s1;
      q.s1 = q.b1 * x - q.a1 * y + q.s2;
      q.s2 = q.b2 * x - q.a2 * y;
      x = y;
    }
    outA[i] = x[0];
    outB[i] = x[1];
  }
  for (int k = 0; k < N; ++k) {
    a[k].s1 = s[k].s1[0];
    a[k].s2 = s[k].s2[0];
    b[k].s1 = s[k].s1[1];
    b[k].s2 = s[k].s2[1];
  }
}

}  // namespace

double Biquad::GroupDelay(double omega) const {
  // For P(z) = sum p_k z^-k the delay is Re(sum k p_k e^-jwk / sum p_k e^-jwk); the
  // section's is the numerator's less the denominator's.
  const auto delay = [omega](double p0, double p1, double p2) {
    const std::complex<double> z1 = std::polar(1.0, -omega), z2 = std::polar(1.0, -2 * omega);
    const std::complex<double> sum = p0 + p1 * z1 + p2 * z2;
    const std::complex<double> weighted = p1 * z1 + 2.0 * p2 * z2;
    return (weighted / sum).real();
  };
  return delay(b0, b1, b2) - delay(1, a1, a2);
}

BandPass::BandPass(double rateHz, double lowHz, double highHz) : rateHz_(rateHz) {
  const bool lowPass = highHz > 0 && highHz < kNoLowPassFraction * rateHz;
  if (lowHz > 0) {
    for (const double q : kButterworthQ) sections_[count_++] = Section(rateHz, lowHz, q, true);
  } else {
    sections_[count_++] = FirstOrderHighPass(rateHz, kOffsetCutHz);
  }
  if (lowPass) {
    for (const double q : kButterworthQ) sections_[count_++] = Section(rateHz, highHz, q, false);
  }
  const double bottom = lowHz > 0 ? lowHz : kOffsetCutHz;
  const double top = highHz > 0 ? std::min(highHz, rateHz / 2) : rateHz / 2;
  centreHz_ = std::sqrt(bottom * top);
}

void BandPass::Process(const float* in, size_t stride, size_t count, double* out) {
  switch (count_) {
    case 1:
      Run<1>(sections_, in, stride, count, out);
      break;
    case 2:
      Run<2>(sections_, in, stride, count, out);
      break;
    case 3:
      Run<3>(sections_, in, stride, count, out);
      break;
    default:
      Run<4>(sections_, in, stride, count, out);
      break;
  }
}

void BandPass::ProcessPair(BandPass& a, BandPass& b, const float* inA, const float* inB,
                           size_t stride, size_t count, double* outA, double* outB) {
  if (a.count_ != b.count_) {
    a.Process(inA, stride, count, outA);
    b.Process(inB, stride, count, outB);
    return;
  }
  switch (a.count_) {
    case 1:
      RunPair<1>(a.sections_, b.sections_, inA, inB, stride, count, outA, outB);
      break;
    case 2:
      RunPair<2>(a.sections_, b.sections_, inA, inB, stride, count, outA, outB);
      break;
    case 3:
      RunPair<3>(a.sections_, b.sections_, inA, inB, stride, count, outA, outB);
      break;
    default:
      RunPair<4>(a.sections_, b.sections_, inA, inB, stride, count, outA, outB);
      break;
  }
}

double BandPass::DelaySamples() const {
  const double omega = 2 * std::numbers::pi * centreHz_ / rateHz_;
  double delay = 0;
  for (int k = 0; k < count_; ++k) delay += sections_[k].GroupDelay(omega);
  return delay;
}

}  // namespace chorvox
