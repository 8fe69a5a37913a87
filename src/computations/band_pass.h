// SPDX-License-Identifier: MIT
#pragma once
// The band-pass in front of call detection: a fourth-order Butterworth high-pass at the band's
// bottom and a fourth-order Butterworth low-pass at its top, as four second-order sections.
#include <array>
#include <cstddef>

namespace chorvox {

// One second-order section in transposed direct form II.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double s1 = 0, s2 = 0;
  double Process(double x) {
    const double y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
  // The delay of the section's envelope at `omega` (radians per sample), in samples.
  double GroupDelay(double omega) const;
};

class BandPass {
 public:
  // lowHz 0: only a high-pass at 20 Hz that keeps a constant offset out; highHz 0, or a top
  // within a tenth of half the rate: no low-pass.
  BandPass(double rateHz, double lowHz, double highHz);
  // Filters `count` samples taken every `stride` floats of `in` into `out`.
  void Process(const float* in, size_t stride, size_t count, double* out);
  // Two filters of the same band over two channels at once, side by side in the processor's
  // vector registers (the same results as each alone).
  static void ProcessPair(BandPass& a, BandPass& b, const float* inA, const float* inB,
                          size_t stride, size_t count, double* outA, double* outB);
  // The filter's delay at the band's centre, where its energy lies, in samples.
  double DelaySamples() const;

 private:
  std::array<Biquad, 4> sections_{};
  int count_ = 0;
  double rateHz_ = 0;
  double centreHz_ = 0;
};

}  // namespace chorvox
