// SPDX-License-Identifier: MIT
#pragma once
// Hand-made oscillators: response tables filled by a rule rather than from an animal.
#include <cstdint>
#include <functional>
#include <string>

#include "model/oscillator.h"

namespace chorvox::testing {

using ResponseRule = std::function<uint16_t(int step)>;

inline Oscillator MakeOscillator(int cycleSteps, uint16_t cycleLengthMs, const ResponseRule& rule) {
  Oscillator o;
  o.animal.number.assign(1, '1');
  o.animal.intensity.assign(2, '6');
  o.animal.cycleLength = cycleLengthMs;
  o.cycleSteps = static_cast<int16_t>(cycleSteps);
  for (int s = 0; s < kMaxPhaseSteps; ++s) o.response[static_cast<size_t>(s)] = rule(s);
  return o;
}

// Free-running tables: a stimulus at s leaves the cycle unchanged (next call at cycleSteps).
inline ResponseRule FreeRunning(int cycleSteps) {
  return [cycleSteps](int s) { return static_cast<uint16_t>(s < cycleSteps ? cycleSteps - s : 0); };
}
inline ResponseRule Constant(uint16_t v) {
  return [v](int) { return v; };
}

inline OscillatorPair MakePairOf(const Oscillator& a, const Oscillator& b) {
  OscillatorPair pair;
  pair[1] = a;
  pair[2] = b;
  pair[2].animal.number.assign(1, '2');
  return pair;
}

// An oscillator with L cycle steps whose stimuli never shift its phase: R[s] = L - s.
inline Oscillator UnshiftedOscillator(int cycleSteps, const std::string& number,
                                      const std::string& intensity) {
  Oscillator o =
      MakeOscillator(cycleSteps, static_cast<uint16_t>(cycleSteps * 10), FreeRunning(cycleSteps));
  o.animal.number = number;
  o.animal.intensity = intensity;
  return o;
}

inline OscillatorPair UnshiftedPair(int la, int lb) {
  OscillatorPair pair;
  pair[1] = UnshiftedOscillator(la, "7", "80");
  pair[2] = UnshiftedOscillator(lb, "12", "75");
  return pair;
}

}  // namespace chorvox::testing
