// SPDX-License-Identifier: MIT
#pragma once
// The chorusing simulation without a screen: the running state of the two animals, the
// layout record, the step and coupling rules and the real-time schedule. The real-time loop,
// the batch export and the screen renderer all run their steps through SimStep, so that what
// is drawn and what is exported follow one rule.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/oscillator.h"

namespace chorvox {

// The three simulation screens: "Simulation", "Simulation + PCM", "Sim + PRC + Poincaré".
enum class SimulationMode { kSimulation = 1, kCouplingMap = 2, kPrcPoincare = 3 };

// Running state of one animal; the simulation works on these copies only.
struct SimAnimal {
  std::array<uint16_t, kMaxPhaseSteps> response{};  // steps from a stimulus at s to the next call
  uint16_t cycleSteps = 0;                          // free-running cycle in steps
  uint16_t cycleEnd = 0;                            // phase at which the current cycle ends
  uint16_t phase = 0;                               // steps since the start of the last call
  int16_t fillX = 0, fillY = 0;                     // body centre, relative to the animal panel
  int16_t colour = 0;                               // 14 for A, 11 for B
};

// Animals 1 (A) and 2 (B).
struct SimAnimals {
  std::array<SimAnimal, 2> animal{};
  SimAnimal& operator[](int i) { return animal[static_cast<size_t>(i - 1)]; }
  const SimAnimal& operator[](int i) const { return animal[static_cast<size_t>(i - 1)]; }
};

struct SimSwitches {
  std::array<bool, 2> animalOn{true, true};  // [0] = A, [1] = B
  bool couplingOn = false;
  bool soundOn = false;
  bool& AnimalOn(int i) { return animalOn[static_cast<size_t>(i - 1)]; }
  bool AnimalOn(int i) const { return animalOn[static_cast<size_t>(i - 1)]; }
};

// A rectangle of screen pixels, corners inclusive.
struct SimRect {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int Width() const { return x2 - x1; }
  int Height() const { return y2 - y1; }
};

struct SimLayout {
  SimRect animalPanel;
  SimRect recorderPanel;
  std::array<uint16_t, 2> animalX{};  // body centres relative to the animal panel, [0] = A
  std::array<uint16_t, 2> animalY{};
  uint8_t recorderRows = 0;
  uint8_t markHeight = 0;
  int32_t recorderSteps = 0;  // steps since the recorder was last emptied
};

// The animal that received a stimulus (1 = A, 2 = B, 0 = none) and its phase then.
struct StimulusEvent {
  uint8_t who = 0;
  uint16_t phase = 0;
  bool operator==(const StimulusEvent&) const = default;
};

// The live panels' memory of the last two stimuli; reset at every entry of the step loop.
struct LiveTrace {
  StimulusEvent previous;
  StimulusEvent current;
  bool firstMark = true;
  void Reset() { *this = LiveTrace{}; }
};

SimLayout MakeSimLayout(SimulationMode mode);
void InitSimAnimals(const OscillatorPair& pair, SimAnimals& animals, const SimLayout& layout);
// Length of one step in ms: the reference oscillator's cycle length over its cycle steps;
// the reference is A when A has more cycle steps than B, otherwise B.
double SimStepMs(const OscillatorPair& pair);

// What one step does besides changing the animals: the hooks through which the screen is
// drawn and the speaker driven, or the events collected for export.
class SimObserver {
 public:
  virtual ~SimObserver() = default;
  virtual void CallStarted(int /*animal*/) {}  // an animal that is on starts a call (phase 0)
  virtual void CallShown(int /*animal*/) {}    // phase 20 of an animal that is on
  // Per step of an animal that is on, while sound is on.
  virtual void CallSound(int /*animal*/, int /*phase*/) {}
  virtual void Stimulated(const StimulusEvent& /*event*/, const SimAnimals& /*animals*/) {}
};

// The call sound of an animal in the step of `phase`: a tone of 3000 + phase Hz on the even
// phases 0..18, silence (0) on the odd phases 1..17 and on 20, and -1 (the tone left as it
// is) otherwise, so that the last pulse lasts two steps.
int CallToneHz(int phase);

// One simulation step: call starts, coupling, and the phases and recorder count advanced.
void SimStep(SimAnimals& animals, const SimSwitches& switches, SimLayout& layout,
             SimObserver& observer);

// NextStimulusPhase: the coupling map's successor of phase c of animal k, evaluated on the
// running animals in unsigned 16-bit arithmetic.
uint16_t NextStimulusPhase(const SimAnimals& animals, int k, uint16_t c);

// The real-time schedule on the device's monotonic clock, in microseconds: each step is due
// exactly one step length (a real number of milliseconds) after the one before it.
double NextStepTime(double scheduledUs, double stepMs);
bool StepTimeReached(double scheduledUs, int64_t nowUs);

// The schedule of the real-time loop. A step whose work outlasts it makes the next one due
// at once, and the lag is caught up step by step; a lag of more than a second (the process
// was frozen or the machine suspended) restarts the schedule from the clock instead, so the
// run neither races to catch up nor stands still.
struct StepSchedule {
  double dueUs = 0;  // when the next step is due
  void Start(int64_t clockUs) { dueUs = static_cast<double>(clockUs); }
  void Advance(double stepMs) { dueUs = NextStepTime(dueUs, stepMs); }
  bool Reached(int64_t clockUs) const { return StepTimeReached(dueUs, clockUs); }
  // The clock time at which the next step is due, to the microsecond it falls in.
  int64_t DueClockUs() const;
  void LimitLag(int64_t clockUs);
  static constexpr int64_t kMaxLagUs = 1'000'000;
};

// Coupling switches at given steps (a switch at step s takes effect before step s), sorted.
struct CouplingSwitchAt {
  long step = 0;
  bool on = false;
};
// Throws std::invalid_argument for a step outside 0..steps or a step named both on and off.
std::vector<CouplingSwitchAt> MakeCouplingSchedule(const std::vector<long>& onAt,
                                                   const std::vector<long>& offAt, long steps);

// The step rule run without real time, screen or sound (both animals on), for export: every
// call start and every stimulus in the order they happen.
struct SimEvent {
  long step = 0;
  bool stimulus = false;  // false: a call of animal; true: animal stimulated at phase
  uint8_t animal = 0;
  uint16_t phase = 0;
  bool operator==(const SimEvent&) const = default;
};
struct SimRecord {
  double stepMs = 0;
  std::vector<SimEvent> events;
};
SimRecord SimulateSteps(const OscillatorPair& pair, long steps,
                        const std::vector<CouplingSwitchAt>& switches);

// A batch run: its steps, the coupling switches, and one animal that starts late: it is off
// until `lateStep` and is then switched on as key 1 or 2 does it, so that it makes its first
// call in that step (and neither stimulates nor is stimulated before).
struct SimRunPlan {
  long steps = 0;
  std::vector<CouplingSwitchAt> switches;
  int lateAnimal = 2;
  long lateStep = 0;
  bool sound = false;  // the observer hears the call sound
};
// The plan's late start for B's first call `offsetMs` after A's (a negative offset: A's
// first call that long after B's), to the nearest step.
void SetFirstCallOffset(SimRunPlan& plan, double offsetMs, double stepMs);

// What a batch run reports: every call and stimulus, the call sound of each animal per step
// (when the plan has sound on), and the end of every step.
class SimRunObserver {
 public:
  virtual ~SimRunObserver() = default;
  virtual void Event(const SimEvent& /*event*/) {}
  virtual void Sound(int /*animal*/, int /*phase*/) {}
  virtual void StepDone(long /*step*/) {}
};
void RunSimulation(const OscillatorPair& pair, const SimRunPlan& plan, SimRunObserver& observer);
// The calls and stimuli of a plan's run, handed on as they happen.
void SimulateSteps(const OscillatorPair& pair, const SimRunPlan& plan,
                   const std::function<void(const SimEvent&)>& onEvent);
// The same, every event handed on as it happens, so that no run needs memory in proportion
// to its steps.
void SimulateSteps(const OscillatorPair& pair, long steps,
                   const std::vector<CouplingSwitchAt>& switches,
                   const std::function<void(const SimEvent&)>& onEvent);

}  // namespace chorvox
