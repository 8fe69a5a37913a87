// SPDX-License-Identifier: MIT
#pragma once
// Hand-made oscillator pairs for the simulation tests: response tables filled by a rule, so
// that each test states exactly the coupling it needs.
#include <functional>

#include "computations/sim_engine.h"
#include "model/oscillator.h"
#include "support/oscillators.h"

namespace chorvox::testing {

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
  void CallSound(int a, int phase) override { entries.push_back({step, 'S', a, phase}); }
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
  SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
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
