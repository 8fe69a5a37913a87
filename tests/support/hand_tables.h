// SPDX-License-Identifier: MIT
#pragma once
// Hand-made oscillator pairs for the coupling computations, and a plain step-by-step version of
// the coupled iteration to hold the optimised one against.
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include "computations/coupling_iteration.h"
#include "model/oscillator.h"

namespace chorvox::testing {

// A pair whose coupling map of oscillator A is exactly f on 0..l-1: A answers a stimulus at
// step s after s steps, B (200 steps) answers a stimulus at step t after f(t) steps.
inline OscillatorPair PairWithMap(int l, const std::function<int(int)>& f) {
  OscillatorPair pair;
  pair[1].cycleSteps = static_cast<int16_t>(l);
  pair[2].cycleSteps = 200;
  for (int s = 0; s < l; ++s) {
    pair[1].response[static_cast<size_t>(s)] = static_cast<uint16_t>(s);
    pair[2].response[static_cast<size_t>(s)] = static_cast<uint16_t>(f(s));
  }
  return pair;
}

// Tables that keep the model's invariants: one oscillator with 200 steps, entries 0..L, and
// entries from L on 0. `shaped` gives response-like tables (L - s plus a bounded bump).
inline OscillatorPair RandomPair(std::mt19937& rng, bool shaped) {
  OscillatorPair pair;
  std::uniform_int_distribution<int> len(1, 200);
  const int longer = std::uniform_int_distribution<int>(1, 2)(rng);
  for (int i = 1; i <= 2; ++i) {
    const int l = i == longer ? 200 : len(rng);
    pair[i].cycleSteps = static_cast<int16_t>(l);
    std::uniform_int_distribution<int> any(0, l);
    std::uniform_int_distribution<int> bump(-l / 4, l / 8);
    for (int s = 0; s < l; ++s) {
      const int r = shaped ? std::clamp(l - s + bump(rng), 0, l) : any(rng);
      pair[i].response[static_cast<size_t>(s)] = static_cast<uint16_t>(r);
    }
  }
  return pair;
}

// The coupled iteration exactly as the rule reads: every trajectory mapped one by one, the
// occupancy counted, the entropy summed over all steps in ascending order.
struct PlainIteration {
  LastReached lastReached{};
  EntropyTable entropy{};
  int16_t iterationsToEquilibrium = 0;
  std::array<int16_t, 200> afterFirst{};  // every trajectory's state after iteration 1
};

inline PlainIteration IteratePlainly(const OscillatorPair& pair, uint8_t iterated,
                                     double entropyFill = 0.0) {
  PlainIteration out;
  out.entropy.fill(entropyFill);
  const Oscillator& x = pair[iterated];
  const Oscillator& y = pair[iterated == 1 ? 2 : 1];
  const int lx = x.cycleSteps, ly = y.cycleSteps;
  out.lastReached.fill(0);
  double change = 1.0;
  int n = 0;
  std::array<int16_t, 200> state{};
  std::array<int16_t, 200> occupancy{};
  for (int k = 0; k < lx; ++k) state[k] = static_cast<int16_t>(k);
  for (;;) {
    n = n + 1;
    for (int k = 0; k < lx; ++k) {
      const int s = state[k];
      int t = x.response[s];
      int u;
      if (t < ly) {
        u = y.response[t];
        if (u >= lx) {
          if (t + lx < ly) {
            t = t + lx;
          } else {
            t = 0;
          }
          u = y.response[t];
        }
      } else {
        u = s + ly;
        if (s + ly >= lx) u = 0;
      }
      if (u >= lx) u = 0;
      state[k] = static_cast<int16_t>(u);
      out.lastReached[u] = static_cast<uint16_t>(n);
    }
    if (n == 1) out.afterFirst = state;
    for (int j = 0; j < lx; ++j) occupancy[j] = 0;
    for (int k = 0; k < lx; ++k)
      occupancy[state[k]] = static_cast<int16_t>(occupancy[state[k]] + 1);
    out.entropy[n] = 0;
    for (int j = 0; j < lx; ++j) {
      if (occupancy[j] > 0) {
        const double p = static_cast<double>(occupancy[j]) / static_cast<double>(lx);
        out.entropy[n] = out.entropy[n] + p * std::log(p);
      }
    }
    out.entropy[n] = out.entropy[n] == 0.0 ? 0.0 : -out.entropy[n];
    if (n > 1) change = std::fabs(out.entropy[n] - out.entropy[n - 1]);
    if (n == 50 || change < 0.001) break;
  }
  out.iterationsToEquilibrium = static_cast<int16_t>(n - 1);
  return out;
}

}  // namespace chorvox::testing
