// SPDX-License-Identifier: MIT
// Arbitrary bytes as an animal file: every record decoded, and every pair the program would
// accept run through the computations, both analysis screens and a few simulation steps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"
#include "computations/sim_engine.h"
#include "computations/sweep.h"
#include "dialogs/animal_chooser.h"
#include "model/range_defaults.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "screens/bifurcation_runs.h"
#include "screens/chorus_simulation.h"
#include "screens/coupling_map_screen.h"
#include "screens/diagram_cursor.h"
#include "screens/prc_poincare_screen.h"

namespace {

using namespace chorvox;

constexpr int kMaxPairsPerInput = 2;

void IterateBoth(const OscillatorPair& pair) {
  for (uint8_t i = 1; i <= 2; ++i) {
    LastReached lastReached{};
    EntropyTable entropy{};
    int16_t iterations = 0;
    IterateCouplingMap(pair, i, lastReached, entropy, iterations);
    PoincareMap map{};
    BuildPoincareMap(pair, i, map);
    const int steps = UsedSteps(pair[i].cycleSteps);
    for (int s = 0; s < steps; ++s) {
      (void)IsCobwebStep(lastReached, iterations, map, s);
      (void)CycleDeviationSteps(pair[i], static_cast<uint16_t>(s));
      (void)CouplingMapStep(pair, i, static_cast<uint16_t>(s));
    }
  }
}

// The range as the dialog would accept it: 0.3 <= min <= 1.0, min < max <= 2.0, 50..1000
// steps, taken from the input's first bytes.
void Sweep(const AnimalPair& animals, const uint8_t* data, size_t size) {
  const uint8_t b0 = size > 0 ? data[0] : 0, b1 = size > 1 ? data[1] : 0;
  const uint8_t b2 = size > 2 ? data[2] : 0;
  const double minFactor = 0.3 + 0.7 * (b0 % 71) / 70.0;
  const double maxFactor = minFactor + (2.0 - minFactor) * (1 + b1 % 100) / 100.0;
  const uint32_t steps = 50 + (b2 * 37u) % 951u;
  const SweepPlan plan = PlanSweep(animals[0].cycleLength, minFactor, maxFactor, steps);
  SweepWork work;
  SweepColumn column;
  for (SweepKind kind :
       {SweepKind::kPhase, SweepKind::kCycle, SweepKind::kOscillatorA, SweepKind::kOscillatorB}) {
    for (uint32_t j : {0u, plan.columns / 2u, plan.columns > 0 ? plan.columns - 1u : 0u,
                       static_cast<uint32_t>(plan.columns)}) {
      ComputeSweepColumn(animals, plan, kind, j, work, column);
    }
  }
}

void Simulate(const OscillatorPair& pair) {
  SimObserver observer;
  for (const SimulationMode mode :
       {SimulationMode::kSimulation, SimulationMode::kCouplingMap, SimulationMode::kPrcPoincare}) {
    SimLayout layout = MakeSimLayout(mode);
    SimAnimals animals;
    InitSimAnimals(pair, animals, layout);
    SimSwitches switches;
    switches.couplingOn = true;
    switches.soundOn = mode == SimulationMode::kCouplingMap;
    const int switched = mode == SimulationMode::kPrcPoincare ? 1 : 2;
    for (int step = 0; step < 600; ++step) {
      if (step == 300) switches.AnimalOn(switched) = false;
      if (step == 450) switches.AnimalOn(switched) = true;
      SimStep(animals, switches, layout, observer);
    }
  }
  (void)SimStepMs(pair);
}

void RunPair(const AnimalRecord& a, const AnimalRecord& b, const uint8_t* data, size_t size,
             bool renderAll) {
  OscillatorPair pair;
  pair[1].animal = a;
  pair[2].animal = b;
  BuildResponseTables(pair);
  IterateBoth(pair);
  (void)ComputeRangeDefaults(a, b);
  (void)RangeDefaultsFromTables(pair, b.number == "C");
  // The bifurcation dialog takes a periodic B without a cycle length: the sweep sets it.
  Sweep(AnimalPair{a, b.number == "C" ? PeriodicAnimal(0) : b}, data, size);
  (void)ComputeRangeDefaults(a, PeriodicAnimal(0));
  HeadlessDevice device;
  Platform p(device);
  DrawCouplingMapScreen(p, pair);
  DrawPrcPoincareScreen(p, pair);
  Simulate(pair);
  if (!renderAll) return;
  // The live panels of the simulation screens, with coupling on from the start.
  for (const SimulationMode mode : {SimulationMode::kCouplingMap, SimulationMode::kPrcPoincare}) {
    SimulationRenderOptions sim;
    sim.mode = mode;
    sim.simSteps = 400;
    sim.couplingOnAt = {0};
    RenderSimulationScreen(p, pair, sim);
  }
  // One finished bifurcation screen with the cursor's view, kind and place from the input.
  const uint8_t b3 = size > 3 ? data[3] : 0;
  BifurcationRenderOptions bif;
  bif.kind = static_cast<SweepKind>(b3 % 4);
  bif.minFactor = 0.3 + 0.01 * (b3 % 50);
  bif.maxFactor = 2.0 - 0.01 * (b3 % 30);
  bif.steps = 50;
  bif.cursor = (b3 * 7) % 240 - 5;
  bif.select = true;
  bif.view = b3 & 0x80 ? SelectionView::kPoincare : SelectionView::kCouplingMap;
  RenderBifurcationScreen(p, AnimalPair{a, b.number == "C" ? PeriodicAnimal(0) : b}, bif);
}

// The animal table as the chooser shows it, every record as it is, from every PgDn place.
void DrawTable(const uint8_t* data, size_t size) {
  AnimalTable animals{};
  const int count = static_cast<int>(std::min<size_t>(size / kAnimalRecordBytes, kMaxAnimals));
  for (int n = 1; n <= count; ++n) {
    animals[static_cast<size_t>(n)] = DecodeAnimalRecord(data + (n - 1) * kAnimalRecordBytes);
  }
  HeadlessDevice device;
  Platform p(device);
  DrawAnimalTable(p);
  for (int first = 1; first <= std::max(1, count - 10); first += 11) {
    DrawAnimalRows(p, animals, first, first, count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawTable(data, size);
  const size_t records = std::min<size_t>(size / kAnimalRecordBytes, kMaxAnimals);
  std::vector<AnimalRecord> usable;
  for (size_t n = 0; n < records; ++n) {
    const AnimalRecord animal = DecodeAnimalRecord(data + n * kAnimalRecordBytes);
    // What the table shows of it.
    (void)FormatReal(animal.discontinuity, 6, 4);
    (void)PadLeft(animal.number, 3);
    if (AnimalProblem(animal).empty()) usable.push_back(animal);
  }
  // The first records paired with themselves, with their successor and with a periodic B,
  // as far as the selection dialogs would accept them.
  int pairs = 0;
  const AnimalRecord periodic = PeriodicAnimal(static_cast<uint16_t>(1000 + (size * 7) % 3001));
  for (size_t k = 0; k < usable.size() && pairs < kMaxPairsPerInput; ++k) {
    const AnimalRecord& a = usable[k];
    const std::array<const AnimalRecord*, 3> partners = {&usable[(k + 1) % usable.size()], &a,
                                                         &periodic};
    for (const AnimalRecord* b : partners) {
      if (pairs >= kMaxPairsPerInput) break;
      if (!PairProblem(a, *b).empty()) continue;
      RunPair(a, *b, data, size, pairs == 0);  // the slow screens for the first pair only
      ++pairs;
    }
  }
  return 0;
}
