// SPDX-License-Identifier: MIT
// Long runs of the chorusing simulation on the virtual clock, with coupling, sound and the
// animals switched at random moments (fixed seed): no crash, the call recorder wraps and
// stays within its rows, the phases stay within their cycles, and the speaker only ever
// plays the call pattern.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "computations/sim_engine.h"
#include "model/animal_file.h"
#include "screens/chorus_simulation.h"
#include "screens/simulation_screen.h"
#include "support/program_run.h"
#include "support/test_animals.h"

namespace chorvox::testing {
namespace {

OscillatorPair UsablePair(int a, int b) {
  const OscillatorPair pair = TestPair(a, b);
  EXPECT_EQ(PairProblem(pair[1].animal, pair[2].animal), "");
  return pair;
}

bool CallPatternFrequency(int hz) {
  return hz == 0 || (hz >= 3000 && hz <= 3018 && hz % 2 == 0);
}

// Records calls on the recorder as the screen does and checks every hook against the rules.
class SoakObserver : public SimObserver {
 public:
  SoakObserver(Platform& p, HeadlessDevice& device, SimAnimals& animals, SimLayout& layout,
               const SimSwitches& switches)
      : p_(p), device_(device), animals_(animals), layout_(layout), switches_(switches) {
    const RecorderGeometry g = MakeRecorderGeometry(layout);
    capacitySteps_ = 10 * layout.recorderRows * g.usableW;
  }

  void CallStarted(int i) override {
    if (!switches_.AnimalOn(i)) Fault("call of an animal that is off");
    if (animals_[i].phase != 0) Fault("call start at a phase other than 0");
    const int32_t before = layout_.recorderSteps;
    RecordCall(p_, animals_[i].colour, layout_, i);
    if (layout_.recorderSteps < before) ++wraps;
    if (layout_.recorderSteps < 0 || layout_.recorderSteps >= capacitySteps_) {
      Fault("recorder count " + std::to_string(layout_.recorderSteps) + " after a call");
    }
  }
  void CallSound(int i, int phase) override {
    chorvox::CallSound(p_, i, phase);
    const int hz = device_.CurrentFrequency(i - 1);
    if (!switches_.soundOn || !CallPatternFrequency(hz)) {
      Fault("voice " + std::to_string(i - 1) + " at " + std::to_string(hz) + " Hz");
    }
    ++soundSteps;
  }
  void Stimulated(const StimulusEvent& event, const SimAnimals& animals) override {
    if (!(switches_.couplingOn && switches_.AnimalOn(1) && switches_.AnimalOn(2))) {
      Fault("stimulus without coupling");
    }
    if (event.who < 1 || event.who > 2) Fault("stimulus of no animal");
    const SimAnimal& a = animals[event.who];
    // A stimulus never looks up the table beyond the cycle.
    if (a.cycleSteps > 0 && event.phase >= a.cycleSteps) Fault("stimulus beyond the cycle");
    ++stimuli;
  }
  void Fault(const std::string& what) {
    if (faults++ == 0) firstFault = what;
  }
  void RecordSwitch(bool on) {
    RecordCouplingSwitch(p_, layout_, on);
    if (layout_.recorderSteps < 0 || layout_.recorderSteps >= capacitySteps_) {
      Fault("recorder count " + std::to_string(layout_.recorderSteps) + " after a switch");
    }
  }

  int32_t capacitySteps_ = 0;
  long faults = 0, wraps = 0, soundSteps = 0, stimuli = 0;
  std::string firstFault;

 private:
  Platform& p_;
  HeadlessDevice& device_;
  SimAnimals& animals_;
  SimLayout& layout_;
  const SimSwitches& switches_;
};

TEST(Soak, TenMillionStepsWithRandomSwitches) {
  const OscillatorPair pair = UsablePair(1, 2);
  HeadlessDevice device;
  device.SetRecordSounds(false);
  device.SetIdleLimitUs(INT64_MAX);  // nothing here may end the run but its steps
  Platform p(device);
  constexpr SimulationMode kMode = SimulationMode::kSimulation;
  SimLayout layout = MakeSimLayout(kMode);
  SimAnimals animals;
  InitSimAnimals(pair, animals, layout);
  BuildSimulationScreen(p, layout, animals);
  SimSwitches switches;
  SoakObserver observer(p, device, animals, layout, switches);
  ASSERT_EQ(observer.capacitySteps_, 15600);

  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> action(0, 19999);
  long phaseFaults = 0, lastCall = 0;
  for (long step = 0; step < 10'000'000; ++step) {
    switch (action(random)) {
      case 0:
      case 1:
      case 2:
        switches.couplingOn = !switches.couplingOn;
        observer.RecordSwitch(switches.couplingOn);
        break;
      case 3:
        device.NoSound();
        switches.soundOn = !switches.soundOn;
        break;
      case 4:
      case 5: {
        const int i = 1 + static_cast<int>(step % 2);
        bool& on = switches.AnimalOn(i);
        on = !on;
        if (on) {
          animals[i].cycleEnd = 0;
          animals[i].phase = 0;
        } else {
          device.NoSound();
        }
        break;
      }
      case 6:  // "R"
        layout.recorderSteps = 0;
        ClearCallRecorder(p, layout);
        break;
      default:
        break;
    }
    SimStep(animals, switches, layout, observer);
    for (int i = 1; i <= 2; ++i) {
      const SimAnimal& a = animals[i];
      if (a.phase > a.cycleEnd + 1) ++phaseFaults;
      if (a.phase == 1) lastCall = step;
    }
    if (!switches.soundOn && (device.CurrentFrequency(0) != 0 || device.CurrentFrequency(1) != 0)) {
      ++phaseFaults;
    }
  }
  EXPECT_EQ(observer.faults, 0) << observer.firstFault;
  EXPECT_EQ(phaseFaults, 0);
  EXPECT_GT(observer.wraps, 100);  // 10M steps fill the 15600-step recorder hundreds of times
  EXPECT_GT(observer.stimuli, 1000);
  EXPECT_GT(observer.soundSteps, 1000);
  EXPECT_GT(lastCall, 9'990'000);  // the animals still call at the end
  EXPECT_TRUE(device.Sounds().empty());
}

// The real-time loop with drawing, in every mode, for two minutes of virtual time with keys
// at intervals: it ends on Esc with the speaker silent.
TEST(Soak, RealTimeLoopWithKeysInEveryMode) {
  const OscillatorPair pair = UsablePair(3, 4);
  std::string keys;
  const char* cycle[] = {"Space", "s", "1", "1", "2", "r", "2", "p", "p", "s", "Space", "S"};
  for (int k = 0; k < 24; ++k) keys += std::string("wait:5 ") + cycle[k % 12] + " ";
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    HeadlessDevice device(ParseKeyScript(keys + "wait:1 Esc"));
    device.SetRecordSounds(false);
    Platform p(device);
    RunChorusSimulation(p, pair, static_cast<SimulationMode>(mode));
    EXPECT_TRUE(device.ScriptUsedUp());
    EXPECT_EQ(device.CurrentFrequency(0), 0);
    EXPECT_EQ(device.CurrentFrequency(1), 0);
    EXPECT_GE(device.NowUs(), 121'000'000);
    EXPECT_TRUE(p.gfx.IsOpen());
  }
}

// The real-time loop through a whole day and past midnight (the clock's minute and day
// roll-overs), keys at random moments: the run keeps pace and ends on Esc.
TEST(Soak, RealTimeLoopThroughMidnight) {
  const OscillatorPair pair = UsablePair(1, 2);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> gap(1, 600), pick(0, 5);
  const char* choice[] = {"Space", "s", "1", "2", "r", "Space"};
  std::string keys;
  int64_t totalS = 0;
  while (totalS < 13 * 3600) {
    const int s = gap(random);
    totalS += s;
    keys += "wait:" + std::to_string(s) + " " + choice[pick(random)] + " ";
  }
  HeadlessDevice device(ParseKeyScript(keys + "wait:1 Esc"), TimeOfDay{23, 0, 0, 0});
  device.SetRecordSounds(false);
  Platform p(device);
  RunChorusSimulation(p, pair, SimulationMode::kCouplingMap);
  EXPECT_TRUE(device.ScriptUsedUp());
  EXPECT_EQ(device.CurrentFrequency(0), 0);
  EXPECT_EQ(device.CurrentFrequency(1), 0);
  EXPECT_GE(device.NowUs(), totalS * 1'000'000);
}

}  // namespace
}  // namespace chorvox::testing
