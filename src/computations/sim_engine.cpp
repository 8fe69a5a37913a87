// SPDX-License-Identifier: MIT
#include "computations/sim_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace chorvox {
namespace {

// Advances two coupled animals step by step and reports what happens through observer hooks.
// InitSimAnimals copies a pair into running state, SimStep moves that state on by one step, and
// RunSimulation repeats this for a batch plan, with RunHooks adding the step number to each event.
// The SimulateSteps overloads narrow a run down to a callback or a collected record. The schedule
// functions work on clock times alone and do not touch the animals.
constexpr uint16_t kCallShownSteps = 20;

struct LayoutTemplate {
  SimRect animalPanel;
  SimRect recorderPanel;
  uint8_t recorderRows;
  uint8_t markHeight;
};

// Indexed by mode number minus one, so the rows must keep the order of SimulationMode.
constexpr std::array<LayoutTemplate, 3> kTemplates = {{
    {{150, 50, 490, 250}, {50, 280, 590, 430}, 3, 10},
    {{30, 90, 260, 310}, {20, 370, 620, 450}, 2, 10},
    {{210, 90, 430, 310}, {50, 370, 590, 450}, 2, 10},
}};

// Table look-up that stays inside the table even for records that break its invariants.
uint16_t ResponseAt(const SimAnimal& a, uint16_t s) {
  return a.response[std::min<size_t>(s, kMaxPhaseSteps - 1)];
}

}  // namespace

SimLayout MakeSimLayout(SimulationMode mode) {
  const int m = static_cast<int>(mode);
  // A mode outside 1..3 gets the first template instead of an index past the table.
  const LayoutTemplate& t = kTemplates[static_cast<size_t>(m >= 1 && m <= 3 ? m - 1 : 0)];
  SimLayout layout;
  layout.animalPanel = t.animalPanel;
  layout.recorderPanel = t.recorderPanel;
  layout.recorderRows = t.recorderRows;
  layout.markHeight = t.markHeight;
  layout.recorderSteps = 0;
  const double w = layout.animalPanel.Width();
  const double h = layout.animalPanel.Height();
  // The bodies stand at one and two thirds of the panel: 150..490 is 340 wide, which gives 113 and
  // 227.
  layout.animalX[0] = static_cast<uint16_t>(Nearest(w / 3));
  layout.animalX[1] = static_cast<uint16_t>(Nearest(2 * w / 3));
  layout.animalY[0] = layout.animalY[1] = static_cast<uint16_t>(Nearest(h / 2));
  return layout;
}

void InitSimAnimals(const OscillatorPair& pair, SimAnimals& animals, const SimLayout& layout) {
  for (int i = 1; i <= 2; ++i) {
    SimAnimal& a = animals[i];
    // A negative count becomes 0; phase 0 then already meets cycleEnd, so the animal starts a new
    // cycle in every step.
    a.cycleSteps = static_cast<uint16_t>(std::max<int>(pair[i].cycleSteps, 0));
    a.response = pair[i].response;
    a.cycleEnd = a.cycleSteps;
    a.phase = 0;
    a.fillX = static_cast<int16_t>(layout.animalX[static_cast<size_t>(i - 1)]);
    a.fillY = static_cast<int16_t>(layout.animalY[static_cast<size_t>(i - 1)]);
  }
  animals[1].colour = 14;
  animals[2].colour = 11;
}

double SimStepMs(const OscillatorPair& pair) {
  const int ref = pair[1].cycleSteps > pair[2].cycleSteps ? 1 : 2;
  if (pair[ref].cycleSteps <= 0) return 0.0;
  return static_cast<double>(pair[ref].animal.cycleLength) / pair[ref].cycleSteps;
}

int CallToneHz(int phase) {
  if (phase >= 0 && phase <= 18 && phase % 2 == 0) return 3000 + phase;
  if ((phase >= 1 && phase <= 17 && phase % 2 == 1) || phase == 20) return 0;
  return -1;
}

void SimStep(SimAnimals& animals, const SimSwitches& switches, SimLayout& layout,
             SimObserver& observer) {
  // Both animals wrap before any coupling is worked out, so a stimulus meets the phases of this
  // step whichever animal calls.
  for (int i = 1; i <= 2; ++i) {
    SimAnimal& a = animals[i];
    if (a.phase >= a.cycleEnd) {
      a.phase = 0;
      a.cycleEnd = a.cycleSteps;
    }
    // An animal that is off still wraps and advances; only its hooks are skipped.
    if (!switches.AnimalOn(i)) continue;
    if (a.phase == 0) observer.CallStarted(i);
    if (a.phase == kCallShownSteps) observer.CallShown(i);
    if (switches.soundOn) observer.CallSound(i, a.phase);
  }
  // When both animals are at phase 0, each stimulates the other at phase 0.
  for (int i = 1; i <= 2; ++i) {
    if (!(switches.couplingOn && switches.AnimalOn(1) && switches.AnimalOn(2) &&
          animals[i].phase == 0)) {
      continue;
    }
    const int j = OtherOscillator(static_cast<uint8_t>(i));
    SimAnimal& b = animals[j];
    // An earlier stimulus can stretch a cycle beyond cycleSteps, where the response table has no
    // valid entry. With 100 cycle steps, phase 120 is set back to 99 before the look-up.
    if (b.phase >= b.cycleSteps) b.phase = b.cycleSteps > 0 ? b.cycleSteps - 1 : 0;
    // The response counts from the stimulus, so the cycle end moves: phase 40 with response 70
    // ends at 110. The wrap in a later step restores the free-running length.
    b.cycleEnd = static_cast<uint16_t>(b.phase + ResponseAt(b, b.phase));
    observer.Stimulated(StimulusEvent{static_cast<uint8_t>(j), b.phase}, animals);
  }
  for (int i = 1; i <= 2; ++i) ++animals[i].phase;
  ++layout.recorderSteps;
}

// Time 0 is the stimulus from y's call, with x at phase c and y at phase 0; the result is x's
// phase when y calls next.
uint16_t NextStimulusPhase(const SimAnimals& animals, int k, uint16_t c) {
  const SimAnimal& x = animals[k];
  const SimAnimal& y = animals[OtherOscillator(static_cast<uint8_t>(k))];
  uint16_t t = ResponseAt(x, c);
  uint16_t r;
  // y completes a free cycle no later than x's next call, so x has simply moved on by y's cycle.
  if (y.cycleSteps <= t) {
    r = static_cast<uint16_t>(c + y.cycleSteps);
  } else {
    // x calls first, at y's phase t, and so sets its own phase to 0; y's delay after that stimulus
    // is therefore x's new phase.
    r = ResponseAt(y, t);
    // The delay spans a whole cycle of x, so x calls once more before y does, and y's response is
    // taken at that later phase, or at 0 if it lies outside y's cycle.
    if (r >= x.cycleSteps) {
      const uint16_t later = static_cast<uint16_t>(t + x.cycleSteps);
      t = later < y.cycleSteps ? later : 0;
      r = ResponseAt(y, t);
    }
  }
  if (r >= x.cycleSteps) r = 0;
  return r;
}

double NextStepTime(double scheduledUs, double stepMs) {
  // A step of no length (no cycle to take it from) is not paced.
  return stepMs > 0 ? scheduledUs + stepMs * 1000 : scheduledUs;
}

bool StepTimeReached(double scheduledUs, int64_t nowUs) {
  return static_cast<double>(nowUs) >= scheduledUs;
}

int64_t StepSchedule::DueClockUs() const {
  // Rounded up because a truncated time would still fail Reached: a step due at 1000.4 is reached
  // at 1001, not at 1000.
  return static_cast<int64_t>(std::ceil(dueUs));
}

void StepSchedule::LimitLag(int64_t clockUs) {
  if (static_cast<double>(clockUs) - dueUs > static_cast<double>(kMaxLagUs)) Start(clockUs);
}

std::vector<CouplingSwitchAt> MakeCouplingSchedule(const std::vector<long>& onAt,
                                                   const std::vector<long>& offAt, long steps) {
  std::vector<CouplingSwitchAt> out;
  auto add = [&](long s, bool on) {
    if (s < 0 || s > steps) {
      throw std::invalid_argument("coupling switch at step " + std::to_string(s) +
                                  " lies outside 0.." + std::to_string(steps));
    }
    out.push_back({s, on});
  };
  for (long s : onAt) add(s, true);
  for (long s : offAt) add(s, false);
  std::stable_sort(
      out.begin(), out.end(),
      [](const CouplingSwitchAt& a, const CouplingSwitchAt& b) { return a.step < b.step; });
  // Sorting puts equal steps side by side, so comparing neighbours finds every contradiction;
  // repeats of the same setting pass.
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i].step == out[i - 1].step && out[i].on != out[i - 1].on) {
      throw std::invalid_argument("coupling switched both on and off at step " +
                                  std::to_string(out[i].step));
    }
  }
  return out;
}

namespace {

// Hands the step rule's hooks on to a batch run's observer.
class RunHooks : public SimObserver {
 public:
  explicit RunHooks(SimRunObserver& observer) : observer_(observer) {}
  // SimStep passes no step number to its hooks, so RunSimulation sets this before each call.
  long step = 0;
  void CallStarted(int animal) override {
    observer_.Event(SimEvent{step, false, static_cast<uint8_t>(animal), 0});
  }
  void CallSound(int animal, int phase) override { observer_.Sound(animal, phase); }
  void Stimulated(const StimulusEvent& e, const SimAnimals&) override {
    observer_.Event(SimEvent{step, true, e.who, e.phase});
  }

 private:
  SimRunObserver& observer_;
};

class EventForwarder : public SimRunObserver {
 public:
  explicit EventForwarder(const std::function<void(const SimEvent&)>& onEvent)
      : onEvent_(onEvent) {}
  void Event(const SimEvent& e) override { onEvent_(e); }

 private:
  // Held by reference, so the callback must outlive the forwarder.
  const std::function<void(const SimEvent&)>& onEvent_;
};

}  // namespace

void SetFirstCallOffset(SimRunPlan& plan, double offsetMs, double stepMs) {
  plan.lateAnimal = offsetMs < 0 ? 1 : 2;
  // With 4 ms steps, an offset of -240 ms makes animal 1 late by 60 steps. A step length of 0
  // gives no late start.
  plan.lateStep = stepMs > 0 ? static_cast<long>(Nearest(std::fabs(offsetMs) / stepMs)) : 0;
}

void RunSimulation(const OscillatorPair& pair, const SimRunPlan& plan, SimRunObserver& observer) {
  SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
  SimAnimals animals;
  InitSimAnimals(pair, animals, layout);
  SimSwitches sw;
  sw.soundOn = plan.sound;
  const int late = plan.lateAnimal == 1 ? 1 : 2;
  if (plan.lateStep > 0) sw.AnimalOn(late) = false;
  RunHooks hooks(observer);
  size_t next = 0;
  for (long step = 0; step < plan.steps; ++step) {
    // The cursor waits at the first entry whose step does not match, so the switches must be in
    // ascending order.
    for (; next < plan.switches.size() && plan.switches[next].step == step; ++next) {
      sw.couplingOn = plan.switches[next].on;
    }
    if (plan.lateStep > 0 && step == plan.lateStep) {
      sw.AnimalOn(late) = true;
      // The late animal's phase has been running while it was off. Zeroing both values makes
      // SimStep begin a fresh cycle, with its call, in this very step.
      animals[late].cycleEnd = 0;
      animals[late].phase = 0;
    }
    hooks.step = step;
    layout.recorderSteps = 0;  // no recorder here; keeps the count from growing without end
    SimStep(animals, sw, layout, hooks);
    observer.StepDone(step);
  }
}

void SimulateSteps(const OscillatorPair& pair, const SimRunPlan& plan,
                   const std::function<void(const SimEvent&)>& onEvent) {
  EventForwarder forwarder(onEvent);
  RunSimulation(pair, plan, forwarder);
}

void SimulateSteps(const OscillatorPair& pair, long steps,
                   const std::vector<CouplingSwitchAt>& switches,
                   const std::function<void(const SimEvent&)>& onEvent) {
  // The plan's default lateStep of 0 leaves both animals on from the first step.
  SimRunPlan plan;
  plan.steps = steps;
  plan.switches = switches;
  SimulateSteps(pair, plan, onEvent);
}

SimRecord SimulateSteps(const OscillatorPair& pair, long steps,
                        const std::vector<CouplingSwitchAt>& switches) {
  SimRecord record;
  record.stepMs = SimStepMs(pair);
  SimulateSteps(pair, steps, switches, [&](const SimEvent& e) { record.events.push_back(e); });
  return record;
}

}  // namespace chorvox
