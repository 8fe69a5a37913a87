// SPDX-License-Identifier: MIT
#include "model/oscillator.h"

#include <algorithm>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chorvox {

int16_t LongestCycle(const OscillatorPair& pair) {
  int16_t longest = 0;
  for (int i = 1; i <= 2; ++i) {
    if (static_cast<int>(pair[i].animal.cycleLength) > longest) {
      longest = static_cast<int16_t>(pair[i].animal.cycleLength);
    }
  }
  return longest;
}

void BuildResponseTables(OscillatorPair& pair) {
  const int16_t longest = LongestCycle(pair);
  for (int i = 1; i <= 2; ++i) BuildResponseTable(pair[i], longest);
}

// Steps of a cycle against the pair's longest one. A pair the model cannot compute with
// (zero or negative longest, a cycle too short to get one step) still gets 1..200 steps,
// so no table index ever leaves its bounds; the choosers refuse such pairs beforehand.
int CycleStepsForRatio(double ratio) {
  if (!(ratio > 0.0)) return 1;
  if (ratio >= 1.0) return kMaxPhaseSteps;
  return static_cast<int>(
      std::clamp<long long>(Nearest(ratio * kMaxPhaseSteps), 1, kMaxPhaseSteps));
}

void ComputeCycleFractions(const AnimalRecord& animal, int steps, CycleFractions& out) {
  const double d = animal.discontinuity;
  out.steps = steps;
  // A discontinuity outside 0..1 (or not a number) keeps the jump inside the cycle.
  const double jump = static_cast<double>(steps) * d;
  out.jumpStep =
      jump >= 0 ? static_cast<uint16_t>(Nearest(std::min(jump, static_cast<double>(steps)))) : 0;
  const double step = 1.0 / steps;
  for (int s = 0; s < steps; ++s) {
    const double phi = s * step;
    double delta;
    if (phi <= d) {
      delta = ResponsePolynomial(animal.prcBefore, phi);
      if (delta < 0) delta = 0;
    } else {
      delta = ResponsePolynomial(animal.prcAfter, phi);
      if (delta > 0) delta = 0;
    }
    double t = (1 - phi) + delta;
    if (!(t >= 0)) t = 0;  // a value that is not a number counts as an immediate call
    out.cycle[static_cast<size_t>(s)] = t;
  }
}

void ScaleResponseTable(const CycleFractions& fractions, double ratio, Oscillator& oscillator) {
  const int steps = fractions.steps;
  oscillator.cycleSteps = static_cast<int16_t>(steps);
  oscillator.jumpStep = fractions.jumpStep;
  // For 0 <= scaled < 65536 the part above the whole number is exact, which makes this
  // Nearest; anything else (too long, or not a number) is the whole cycle.
  int s = 0;
#if defined(__SSE2__)
  const __m128d factor = _mm_set1_pd(ratio);
  const __m128d stepsPerCycle = _mm_set1_pd(kMaxPhaseSteps);
  const __m128d limit = _mm_set1_pd(65536.0);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i whole = _mm_set1_epi32(steps);
  // Two doubles a vector: the whole numbers of a pair of vectors fill four 32-bit lanes.
  const auto lanes = [&](const double* at) {
    const __m128d scaled = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(at), factor), stepsPerCycle);
    const __m128d inRange = _mm_cmplt_pd(scaled, limit);
    const __m128d bounded = _mm_and_pd(inRange, scaled);
    __m128i r = _mm_cvttpd_epi32(bounded);
    const __m128d up = _mm_cmpge_pd(_mm_sub_pd(bounded, _mm_cvtepi32_pd(r)), half);
    r = _mm_sub_epi32(r, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
    const __m128i out = _mm_shuffle_epi32(_mm_castpd_si128(inRange), _MM_SHUFFLE(3, 3, 2, 0));
    return std::pair{r, out};
  };
  for (; s + 4 <= steps; s += 4) {
    const auto [r0, in0] = lanes(fractions.cycle.data() + s);
    const auto [r1, in1] = lanes(fractions.cycle.data() + s + 2);
    __m128i r = _mm_unpacklo_epi64(r0, r1);
    const __m128i in = _mm_unpacklo_epi64(in0, in1);
    r = _mm_or_si128(_mm_and_si128(in, r), _mm_andnot_si128(in, whole));
    const __m128i above = _mm_cmpgt_epi32(r, whole);
    r = _mm_or_si128(_mm_andnot_si128(above, r), _mm_and_si128(above, whole));
    const __m128i packed = _mm_packs_epi32(r, r);  // every lane now lies in 0..200
    _mm_storel_epi64(reinterpret_cast<__m128i*>(oscillator.response.data() + s), packed);
  }
#endif
  for (; s < steps; ++s) {
    const double scaled = (fractions.cycle[static_cast<size_t>(s)] * ratio) * kMaxPhaseSteps;
    const bool inRange = scaled < 65536.0;
    const double bounded = inRange ? scaled : 0.0;
    int r = static_cast<int>(bounded);
    r += bounded - static_cast<double>(r) >= 0.5 ? 1 : 0;
    r = inRange ? r : steps;
    r = r > steps ? steps : r;
    oscillator.response[static_cast<size_t>(s)] = static_cast<uint16_t>(r);
  }
  std::fill(oscillator.response.begin() + std::max(steps, 1), oscillator.response.end(),
            uint16_t{0});
}

void BuildResponseTable(Oscillator& oscillator, int16_t longest) {
  const double ratio = CycleRatio(oscillator.animal.cycleLength, longest);
  CycleFractions fractions;
  ComputeCycleFractions(oscillator.animal, CycleStepsForRatio(ratio), fractions);
  ScaleResponseTable(fractions, ratio, oscillator);
}

uint8_t OtherOscillator(uint8_t i) {
  return i == 1 ? 2 : 1;
}

void ClearAnimal(AnimalRecord& animal) {
  animal = AnimalRecord{};
}

AnimalRecord PeriodicAnimal(uint16_t cycleLength) {
  AnimalRecord animal;
  animal.number.assign(1, 'C');
  animal.intensity.assign(1, 'C');
  animal.cycleLength = cycleLength;
  animal.discontinuity = 1.0;
  return animal;
}

}  // namespace chorvox
