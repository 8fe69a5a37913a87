#pragma once
// Hand-made oscillator pairs for the simulation tests: response tables filled by a rule, so
// that each test states exactly the coupling it needs.
#include <functional>

#include "model/oscillator.h"
#include "simulation/sim_engine.h"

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

// Collects what the step rule reports, step by step.
struct StepLog : SimObserver {
  struct Entry {
    long step;
    char kind;  // 'C' call started, 'G' call shown (grey), 'S' sound, 'X' stimulus
    int animal;
    int value;
    bool operator==(const Entry&) const = default;
  };
  long step = 0;
  std::vector<Entry> entries;
  void CallStarted(int a) override { entries.push_back({step, 'C', a, 0}); }
  void CallShown(int a) override { entries.push_back({step, 'G', a, 0}); }
  void CallSound(int phase) override { entries.push_back({step, 'S', 0, phase}); }
  void Stimulated(const StimulusEvent& e, const SimAnimals&) override {
    entries.push_back({step, 'X', e.who, e.phase});
  }
  std::vector<Entry> Of(char kind) const {
    std::vector<Entry> out;
    for (const auto& e : entries)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
};

// Runs n steps of the rule on the pair from a fresh start.
struct EngineRun {
  SimAnimals animals;
  SimSwitches switches;
  SimLayout layout = MakeSimLayout(1);
  StepLog log;
  explicit EngineRun(const OscillatorPair& pair) { InitSimAnimals(pair, animals, layout); }
  void Steps(long n) {
    for (long i = 0; i < n; ++i) {
      SimStep(animals, switches, layout, log);
      ++log.step;
    }
  }
};

}  // namespace chorvox::testing
