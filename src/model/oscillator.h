// SPDX-License-Identifier: MIT
#pragma once
// Animals and oscillators: the shared model of every analysis. Times are counted in phase
// steps, 1/200 of the longer free-running cycle of a pair.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace chorvox {

constexpr int kMaxPhaseSteps = 200;

// One animal. Texts are code page 437, at most 3 characters; "C" in both marks a constant
// periodic oscillator; an empty number means no animal chosen.
struct AnimalRecord {
  std::string number;
  std::string intensity;
  uint16_t cycleLength = 0;           // ms
  double discontinuity = 0.0;         // fraction of the cycle
  std::array<double, 4> prcBefore{};  // a0..a3
  std::array<double, 4> prcAfter{};   // b0..b3
  bool operator==(const AnimalRecord&) const = default;
};

using ResponseTable = std::array<uint16_t, kMaxPhaseSteps>;

struct Oscillator {
  AnimalRecord animal;
  ResponseTable response{};
  int16_t cycleSteps = 0;
  uint16_t jumpStep = 0;
};

// Oscillators 1 (A, "System A") and 2 (B, "System B").
struct OscillatorPair {
  std::array<Oscillator, 2> osc;
  Oscillator& operator[](int i) { return osc[static_cast<size_t>(i - 1)]; }
  const Oscillator& operator[](int i) const { return osc[static_cast<size_t>(i - 1)]; }
};

// Two animals as the bifurcation sweeps take them: [0] = A, [1] = B.
using AnimalPair = std::array<AnimalRecord, 2>;

// cycleSteps as a usable table length: values outside 0..200 never index past the tables.
inline int UsedSteps(int cycleSteps) {
  return std::clamp<int>(cycleSteps, 0, kMaxPhaseSteps);
}

// A response curve's cubic at phase phi: c0 + c1 phi + (c2 phi) phi + ((c3 phi) phi) phi,
// summed in exactly this order.
inline double ResponsePolynomial(const std::array<double, 4>& c, double phi) {
  double sum = c[0];
  sum += c[1] * phi;
  sum += (c[2] * phi) * phi;
  sum += ((c[3] * phi) * phi) * phi;
  return sum;
}

// Recomputes cycleSteps, jumpStep and response of both oscillators from their animals.
void BuildResponseTables(OscillatorPair& pair);
void BuildResponseTable(Oscillator& oscillator, int16_t longest);
// The pair's longer cycle length, as the tables are built against it (16-bit).
int16_t LongestCycle(const OscillatorPair& pair);
// A cycle length as a fraction of the pair's longest (0 when there is none).
inline double CycleRatio(uint16_t cycleLength, int16_t longest) {
  return longest > 0 ? static_cast<double>(cycleLength) / longest : 0.0;
}

// BuildResponseTable in its two halves, for callers that rebuild tables often (the sweeps):
// the perturbed cycle of every step as a fraction of the free cycle depends only on the
// animal's curve and its number of steps; the table scales it to the pair's longer cycle.
struct CycleFractions {
  int steps = 0;
  uint16_t jumpStep = 0;
  std::array<double, kMaxPhaseSteps> cycle{};  // (1 - phi) + delta, never below 0
};
// The steps of a cycle that is `ratio` (cycle length / the pair's longest) long: 1..200.
int CycleStepsForRatio(double ratio);
void ComputeCycleFractions(const AnimalRecord& animal, int steps, CycleFractions& out);
// response, cycleSteps and jumpStep of the oscillator from the fractions of its steps.
void ScaleResponseTable(const CycleFractions& fractions, double ratio, Oscillator& oscillator);
uint8_t OtherOscillator(uint8_t i);
void ClearAnimal(AnimalRecord& animal);

// A constant periodic oscillator of the given cycle length.
AnimalRecord PeriodicAnimal(uint16_t cycleLength);

// x taken to the nearest integer, halves away from zero.
inline long long Nearest(double x) {
  return std::llround(x);
}

}  // namespace chorvox
