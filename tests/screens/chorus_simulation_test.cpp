// SPDX-License-Identifier: MIT
// The real-time loop on the headless device's virtual clock: pacing, keys, pause and sound.
#include "screens/chorus_simulation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_device.h"
#include "platform/platform.h"
#include "support/sim_fixtures.h"

namespace chorvox {
namespace {

using testing::FreeRunning;
using testing::MakeOscillator;
using testing::MakePairOf;

std::string Tag(char kind, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%d", kind, value);
  return buf;
}

// The headless device, with every speaker and delay command logged in order.
class LoggingDevice : public Device {
 public:
  explicit LoggingDevice(const std::string& keys, TimeOfDay start = TimeOfDay{12, 0, 0, 0})
      : inner(ParseKeyScript(keys), start) {}
  int ReadKey() override { return inner.ReadKey(); }
  bool KeyPressed() override { return inner.KeyPressed(); }
  void Sound(int hz) override {
    log.push_back(Tag('S', hz));
    inner.Sound(hz);
  }
  void NoSound() override {
    log.push_back("N");
    inner.NoSound();
  }
  void Delay(int ms) override {
    log.push_back(Tag('D', ms));
    inner.Delay(ms);
  }
  TimeOfDay GetTime() override { return inner.GetTime(); }

  HeadlessDevice inner;
  std::vector<std::string> log;
};

// One RunSteps call on a fresh mode-1 screen state.
struct StepsRun {
  LoggingDevice device;
  Platform p{device};
  SimAnimals animals;
  SimSwitches switches;
  SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
  LiveTrace trace;
  explicit StepsRun(const std::string& keys, TimeOfDay start = TimeOfDay{12, 0, 0, 0})
      : device(keys, start) {
    InitSimAnimals(MakePairOf(MakeOscillator(200, 2000, FreeRunning(200)),
                              MakeOscillator(150, 1500, FreeRunning(150))),
                   animals, layout);
  }
  int Run(double stepMs) {
    return RunSteps(p, animals, switches, SimulationMode::kSimulation, stepMs, layout, trace);
  }
};

TEST(Clock, HundredthsOfTheMinute) {
  EXPECT_EQ(ClockHundredths(TimeOfDay{13, 42, 59, 99}), 5999);
  EXPECT_EQ(ClockHundredths(TimeOfDay{0, 0, 7, 3}), 703);
}

TEST(RunSteps, PacesStepsInWholeHundredths) {
  // One second of virtual time: stepMs 5 runs a step per 10 ms, 15 and 20 one per 20 ms.
  struct Case {
    double stepMs;
    int steps;
  };
  for (const Case c : {Case{5, 100}, Case{15, 50}, Case{20, 50}, Case{25, 33}}) {
    StepsRun run("wait:1 Esc");
    EXPECT_EQ(run.Run(c.stepMs), 27);
    EXPECT_NEAR(run.layout.recorderSteps, c.steps, 1) << "stepMs " << c.stepMs;
  }
}

TEST(RunSteps, KeepsPaceAcrossTheMinute) {
  StepsRun run("wait:1 Esc", TimeOfDay{12, 0, 59, 50});
  EXPECT_EQ(run.Run(20), 27);
  EXPECT_NEAR(run.layout.recorderSteps, 50, 1);
}

TEST(RunSteps, StepsShorterThanFiveMillisecondsStillKeepRealTime) {
  for (const double stepMs : {2.5, 3.0, 4.0}) {  // each pass polls twice, 2 ms virtual
    StepsRun run("wait:2 Esc", TimeOfDay{12, 0, 59, 0});
    EXPECT_EQ(run.Run(stepMs), 27);
    EXPECT_NEAR(run.layout.recorderSteps, 2000 / stepMs, 2000 / stepMs / 50) << stepMs;
  }
}

TEST(RunSteps, StepsSlowerThanTheirScheduleNeverStandStill) {
  // Sound on for both animals: 20 ms of delays per 10 ms step. The run falls behind, but it
  // never reaches the half-minute lag at which it would wait for the clock to come round.
  StepsRun run("wait:120 Esc");
  run.switches.soundOn = true;
  EXPECT_EQ(run.Run(10), 27);
  // A step takes 22 ms of virtual time here (two delays, a key poll and a clock poll).
  EXPECT_NEAR(run.layout.recorderSteps, 120000 / 22, 20);
}

TEST(RunSteps, ReturnsOnItsKeysWithLettersInCapitals) {
  struct Case {
    const char* keys;
    int returned;
  };
  const Case cases[] = {{"Esc", 27},
                        {"Space", ' '},
                        {"1", '1'},
                        {"2", '2'},
                        {"r", 'R'},
                        {"R", 'R'},
                        {"x Down F1 wait:0.1 2", '2'}};
  for (const Case& c : cases) {
    StepsRun run(c.keys);
    EXPECT_EQ(run.Run(10), c.returned) << c.keys;
  }
}

TEST(RunSteps, EscDuringAPauseOnlyEndsThePause) {
  // The first Esc ends the pause (arrow keys are ignored there); steps then run for 0.5 s
  // until the second Esc.
  for (const char* keys : {"P wait:0.2 Esc wait:0.5 Esc", "p Down wait:0.2 Esc wait:0.5 Esc",
                           "P wait:0.2 p wait:0.5 Esc"}) {
    StepsRun run(keys);
    EXPECT_EQ(run.Run(10), 27) << keys;
    EXPECT_NEAR(run.layout.recorderSteps, 50, 1) << keys;
    ASSERT_FALSE(run.device.log.empty());
    EXPECT_EQ(run.device.log.front(), "N") << keys;  // the pause silences the speaker
  }
}

TEST(RunSteps, ScriptEndsAfterAMinuteOfPollingWithoutKeys) {
  StepsRun run("");
  EXPECT_THROW(run.Run(10), ScriptEnded);
  EXPECT_NEAR(run.layout.recorderSteps, 6000, 2);
}

// The speaker commands of phases 0..21 of one call, as the call sound rule gives them.
std::vector<std::string> CallPattern(int phase) {
  std::vector<std::string> out;
  if (phase <= 18 && phase % 2 == 0) out.push_back(Tag('S', 3000 + phase));
  if ((phase <= 17 && phase % 2 == 1) || phase == 20) out.push_back("N");
  out.push_back("D10");
  return out;
}

TEST(CallSound, OneCallIsTenRisingPulsesThenSilence) {
  StepsRun run("wait:0.5 Esc");
  run.switches.soundOn = true;
  run.switches.AnimalOn(2) = false;
  run.Run(10);
  std::vector<std::string> expected;
  for (int phase = 0; phase <= 30; ++phase) {
    for (const auto& s : CallPattern(phase)) expected.push_back(s);
  }
  ASSERT_GE(run.device.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(run.device.log.begin(),
                                     run.device.log.begin() + static_cast<long>(expected.size())),
            expected);
  // The recorded tones: 3000, 3002 .. 3018 Hz, each followed by silence.
  std::vector<int> tones;
  for (const SoundEvent& e : run.device.inner.Sounds()) tones.push_back(e.frequencyHz);
  tones.resize(20);
  std::vector<int> expectedTones;
  for (int k = 0; k < 10; ++k) {
    expectedTones.push_back(3000 + 2 * k);
    expectedTones.push_back(0);
  }
  EXPECT_EQ(tones, expectedTones);
}

TEST(CallSound, BothAnimalsSoundAInFrontOfBWithADelayEach) {
  StepsRun run("wait:0.1 Esc");
  run.switches.soundOn = true;
  run.Run(10);
  const std::vector<std::string> firstTwoSteps = {"S3000", "D10", "S3000", "D10",
                                                  "N",     "D10", "N",     "D10"};
  ASSERT_GE(run.device.log.size(), firstTwoSteps.size());
  EXPECT_EQ(std::vector<std::string>(run.device.log.begin(), run.device.log.begin() + 8),
            firstTwoSteps);
}

TEST(RunChorusSimulation, SoundKeySilencesAndTogglesAndAnimalKeysSwitchCalls) {
  // Sound on, B off, then A off and on again: A calls (3000 Hz) in the step after it is on.
  LoggingDevice device("s 2 wait:0.3 1 wait:0.3 1 wait:0.05 Esc");
  Platform p(device);
  const OscillatorPair pair = MakePairOf(MakeOscillator(200, 2000, FreeRunning(200)),
                                         MakeOscillator(150, 1500, FreeRunning(150)));
  RunChorusSimulation(p, pair, SimulationMode::kSimulation);
  const auto& log = device.log;
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "N");  // "s": silence, then sound on
  EXPECT_EQ(log[1], "N");  // "2" returns from the steps: B off silences, then the loop does
  EXPECT_EQ(log[2], "N");
  EXPECT_EQ(log[3], "S3000");  // A's call in the first step
  // A switched off: silence and no more delays until it is on again.
  std::vector<size_t> starts;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == "S3000") starts.push_back(i);
  ASSERT_EQ(starts.size(), 2u);
  const size_t off = starts[1] - 3;  // "1" off: N (switch), N (loop); "1" on: N (loop)
  EXPECT_EQ(log[off], "N");
  EXPECT_EQ(log[off + 1], "N");
  EXPECT_EQ(log[off + 2], "N");
  EXPECT_EQ(log.back(), "N");  // silent on return
}

}  // namespace
}  // namespace chorvox
