// SPDX-License-Identifier: MIT
#include "screens/chorus_simulation.h"

#include <stdexcept>

#include "screens/live_panels.h"
#include "screens/plot_kit.h"
#include "screens/simulation_screen.h"

namespace chorvox {
namespace {

// Draws and sounds what one step does, for the real-time run and the rendered screen.
class ScreenObserver : public SimObserver {
 public:
  // Holds references only, so the animals, layout and trace must outlive the observer.
  ScreenObserver(Platform& p, SimAnimals& animals, SimLayout& layout, LiveTrace& trace,
                 SimulationMode mode)
      : p_(p), animals_(animals), layout_(layout), trace_(trace), mode_(mode) {}

  void CallStarted(int i) override {
    ShowCallIndicator(p_, animals_[i], layout_, true);
    RecordCall(p_, animals_[i].colour, layout_, i);
  }
  void CallShown(int i) override { ShowCallIndicator(p_, animals_[i], layout_, false); }
  // The qualified name is needed: inside the class, plain CallSound finds this two-argument member
  // and hides the free function.
  void CallSound(int i, int phase) override { chorvox::CallSound(p_, i, phase); }
  // The plain simulation has no live panel, so its stimuli are not traced.
  void Stimulated(const StimulusEvent& event, const SimAnimals& animals) override {
    if (mode_ != SimulationMode::kSimulation) OnStimulus(p_, trace_, mode_, animals, event);
  }

 private:
  Platform& p_;
  SimAnimals& animals_;
  SimLayout& layout_;
  LiveTrace& trace_;
  SimulationMode mode_;
};

// Letters arrive here in upper case, since RunSteps converts them first.
bool EndsRunSteps(int key) {
  return key == key::kEsc || key == ' ' || key == '1' || key == '2' || key == 'R';
}

void DrawLivePanels(Platform& p, const OscillatorPair& pair, SimulationMode mode) {
  if (mode == SimulationMode::kCouplingMap) DrawLivePcmPanel(p, pair);
  if (mode == SimulationMode::kPrcPoincare) DrawLivePrcPanels(p, pair);
}

void ShowCouplingStatus(Platform& p, bool couplingOn) {
  StatusLine(p, couplingOn ? "Coupling on" : "Coupling off", colour::kBlack);
}

// The state of one run, from set-up to Esc.
struct SimRun {
  OscillatorPair pair;
  SimulationMode mode = SimulationMode::kSimulation;
  double stepMs = 0;
  SimSwitches switches;
  SimLayout layout;
  SimAnimals animals;
  LiveTrace trace;
};

// The layout follows from the mode and must exist before the animals and the screen are set up
// with it. The "Coupling off" status and the silent device have to agree with the values a fresh
// SimSwitches starts with.
void SetUpRun(Platform& p, SimRun& run) {
  p.text.ClearScreen();
  run.stepMs = SimStepMs(run.pair);
  run.switches = SimSwitches{};
  run.layout = MakeSimLayout(run.mode);
  InitSimAnimals(run.pair, run.animals, run.layout);
  BuildSimulationScreen(p, run.layout, run.animals);
  DrawLivePanels(p, run.pair, run.mode);
  ShowCouplingStatus(p, false);
  p.device.SoundSwitched(false);
}

// Takes i as 1 or 2. An animal switched on starts its cycle afresh at phase 0; one switched off
// may be in mid-call, so its tone and indicator are cleared at once and it is redrawn in colour 7.
void ToggleAnimal(Platform& p, SimRun& run, int i) {
  bool& on = run.switches.AnimalOn(i);
  on = !on;
  SimAnimal& animal = run.animals[i];
  int colour = animal.colour;
  if (on) {
    animal.cycleEnd = 0;
    animal.phase = 0;
  } else {
    p.device.NoSound();
    ShowCallIndicator(p, animal, run.layout, false);
    colour = 7;
  }
  const SimRect& r = run.layout.animalPanel;
  p.gfx.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
  // Animals count from 1, the layout's position arrays from 0.
  const size_t k = static_cast<size_t>(i - 1);
  DrawAnimal(p, run.layout.animalX[k], run.layout.animalY[k], colour, i == 2);
}

// Flips the state rather than setting it, so a caller that wants a given state must check first.
// The live panels are redrawn only on switching on; switching off leaves them as they stand.
void SwitchCoupling(Platform& p, SimRun& run) {
  bool& on = run.switches.couplingOn;
  on = !on;
  DrawCouplingWall(p, run.layout, on);
  RecordCouplingSwitch(p, run.layout, on);
  ShowCouplingStatus(p, on);
  if (on) DrawLivePanels(p, run.pair, run.mode);
}

void RestoreScreen(Platform& p, SimRun& run) {
  DrawLivePanels(p, run.pair, run.mode);
  run.layout.recorderSteps = 0;
  ClearCallRecorder(p, run.layout);
}

}  // namespace

// A negative frequency means that this phase starts no tone. Animal 1 sounds on voice 0, animal 2
// on voice 1.
void CallSound(Platform& p, int animal, int phase) {
  if (const int hz = CallToneHz(phase); hz >= 0) p.device.Tone(animal - 1, hz);
}

void PauseSimulation(Platform& p, bool couplingOn) {
  p.device.NoSound();
  StatusLine(p, "PAUSE - press <P> to continue", colour::kBlack + colour::kBlink);
  for (;;) {
    const int key = p.device.ReadKey();
    if (key == 0) {  // an extended key: its scan code may not end the pause
      p.device.ReadKey();
      continue;
    }
    if (key == key::kEsc || key == 'P' || key == 'p') break;
  }
  ShowCouplingStatus(p, couplingOn);
}

int RunSteps(Platform& p, SimAnimals& animals, SimSwitches& switches, SimulationMode mode,
             double stepMs, SimLayout& layout, LiveTrace& trace) {
  Device& device = p.device;
  // A key that neither acts nor ends the run, so the test at the loop's end fails until a real key
  // arrives.
  int key = 'X';
  trace.Reset();
  StepSchedule schedule;
  schedule.Start(device.ClockUs());
  ScreenObserver observer(p, animals, layout, trace, mode);
  for (;;) {
    if (device.KeyPressed()) {
      key = device.ReadKey();
      // The second read takes the scan code off the queue, and key stays 0. Otherwise the code
      // could pass for a letter: the down arrow's is 80 on a PC, the same as 'P'.
      if (key == 0) {
        device.ReadKey();
      } else if (key >= 'a' && key <= 'z') {
        key = key - 'a' + 'A';
      }
      if (key == 'P') {
        PauseSimulation(p, switches.couplingOn);
        // Timing starts anew, or the length of the pause would count as steps overdue.
        schedule.Start(device.ClockUs());
      } else if (key == 'S') {
        device.NoSound();
        switches.soundOn = !switches.soundOn;
        device.SoundSwitched(switches.soundOn);
      }
    } else {
      // The step waits for its time; a key that comes first takes this pass, and the step
      // follows at its time in the next one.
      const int64_t now = device.WaitUntil(schedule.DueClockUs());
      if (!schedule.Reached(now)) continue;
      schedule.LimitLag(now);
      SimStep(animals, switches, layout, observer);
      schedule.Advance(stepMs);
    }
    if (EndsRunSteps(key)) return key;
  }
}

// Each ending key except Esc is acted on between two calls of RunSteps. Coming back resets the
// trace and the schedule, while the animals keep their phases unless ToggleAnimal restarts one.
void RunChorusSimulation(Platform& p, OscillatorPair pair, SimulationMode mode) {
  SimRun run;
  run.pair = pair;
  run.mode = mode;
  SetUpRun(p, run);
  int key = 0;
  do {
    key = RunSteps(p, run.animals, run.switches, run.mode, run.stepMs, run.layout, run.trace);
    if (key == '1' || key == '2') ToggleAnimal(p, run, key - '0');
    if (key == ' ') SwitchCoupling(p, run);
    if (key == 'R') RestoreScreen(p, run);
    // No step runs until RunSteps is entered again, so a tone still sounding would hang on.
    p.device.NoSound();
  } while (key != key::kEsc);
  p.device.SoundSwitched(false);
}

void RenderSimulationScreen(Platform& p, const OscillatorPair& pair,
                            const SimulationRenderOptions& options) {
  if (options.simSteps < 0) throw std::invalid_argument("the number of steps must not be negative");
  // Built before SetUpRun, so bad switch steps throw before anything is drawn.
  const std::vector<CouplingSwitchAt> switches =
      MakeCouplingSchedule(options.couplingOnAt, options.couplingOffAt, options.simSteps);
  SimRun run;
  run.pair = pair;
  run.mode = options.mode;
  SetUpRun(p, run);
  run.trace.Reset();
  ScreenObserver observer(p, run.animals, run.layout, run.trace, run.mode);
  size_t next = 0;
  // One pass more than there are steps: with simSteps 100, a switch at 100 takes effect after the
  // last step, and no further step follows. As next only moves forward, the schedule must be in
  // ascending order.
  for (long step = 0; step <= options.simSteps; ++step) {
    for (; next < switches.size() && switches[next].step == step; ++next) {
      // SwitchCoupling toggles, so a request for the state already in force has to be skipped or
      // it would do the opposite.
      if (switches[next].on == run.switches.couplingOn) continue;
      SwitchCoupling(p, run);
      run.trace.Reset();  // as on every new entry of the step loop
    }
    if (step < options.simSteps) SimStep(run.animals, run.switches, run.layout, observer);
  }
}

}  // namespace chorvox
