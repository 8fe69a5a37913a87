// SPDX-License-Identifier: MIT
// The real-time loop on the headless device's virtual clock and on the real-time device over
// a fake host: the animals' true tempo, keys, pause and the call sound on two voices.
#include "screens/chorus_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_device.h"
#include "platform/platform.h"
#include "platform/realtime_device.h"
#include "screens/simulation_screen.h"
#include "support/fake_host.h"
#include "support/sim_fixtures.h"

namespace chorvox {
namespace {

using testing::FreeRunning;
using testing::MakeOscillator;
using testing::MakePairOf;

constexpr int64_t kSecondUs = 1'000'000;

std::string Tag(int voice, int hz) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "T%d:%d", voice, hz);
  return buf;
}

// The headless device, with every tone, silence and delay command logged in order.
class LoggingDevice : public Device {
 public:
  explicit LoggingDevice(const std::string& keys, TimeOfDay start = TimeOfDay{12, 0, 0, 0})
      : inner(ParseKeyScript(keys), start) {}
  int ReadKey() override { return inner.ReadKey(); }
  bool KeyPressed() override { return inner.KeyPressed(); }
  void Tone(int voice, int hz) override {
    log.push_back(Tag(voice, hz));
    inner.Tone(voice, hz);
  }
  void NoSound() override {
    log.push_back("N");
    inner.NoSound();
  }
  void Delay(int ms) override {
    log.push_back("D" + std::to_string(ms));
    inner.Delay(ms);
  }
  TimeOfDay GetTime() override { return inner.GetTime(); }
  int64_t ClockUs() override { return inner.ClockUs(); }
  int64_t WaitUntil(int64_t clockUs) override { return inner.WaitUntil(clockUs); }

  HeadlessDevice inner;
  std::vector<std::string> log;
};

OscillatorPair TwoFreeAnimals() {
  return MakePairOf(MakeOscillator(200, 2000, FreeRunning(200)),
                    MakeOscillator(150, 1500, FreeRunning(150)));
}

// One RunSteps call on a fresh mode-1 screen state, on any device.
struct StepsState {
  SimAnimals animals;
  SimSwitches switches;
  SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
  LiveTrace trace;
  explicit StepsState(const OscillatorPair& pair = TwoFreeAnimals()) {
    InitSimAnimals(pair, animals, layout);
  }
  int Run(Platform& p, double stepMs) {
    return RunSteps(p, animals, switches, SimulationMode::kSimulation, stepMs, layout, trace);
  }
};

struct StepsRun : StepsState {
  LoggingDevice device;
  Platform p{device};
  explicit StepsRun(const std::string& keys, TimeOfDay start = TimeOfDay{12, 0, 0, 0})
      : device(keys, start) {}
  int Run(double stepMs) { return StepsState::Run(p, stepMs); }
};

TEST(RunSteps, StepsTakeTheirTrueLength) {
  // One second of virtual time, from any time of day: a step of 12.6 ms (an animal of
  // 2520 ms) is no longer taken as 10 ms, nor one of 15 ms as 20 ms.
  struct Case {
    double stepMs;
    TimeOfDay start;
  };
  for (const Case c : {Case{5, {12, 0, 0, 0}}, Case{12.6, {12, 0, 0, 0}}, Case{15, {12, 0, 59, 50}},
                       Case{20, {23, 59, 59, 99}}, Case{25, {12, 0, 0, 0}},
                       Case{2.5, {12, 0, 0, 0}}, Case{327.675, {12, 0, 0, 0}}}) {
    StepsRun run("wait:1 Esc", c.start);
    EXPECT_EQ(run.Run(c.stepMs), 27);
    // Steps are due from the first clock reading (1 ms) on, one every stepMs, up to the key.
    EXPECT_EQ(run.layout.recorderSteps, static_cast<int>(std::floor(999 / c.stepMs)) + 1)
        << "stepMs " << c.stepMs;
  }
}

TEST(RunSteps, TheCallSoundNoLongerHoldsTheStep) {
  // Both animals sounding on steps of 10 ms: still a hundred steps a second.
  StepsRun run("wait:10 Esc");
  run.switches.soundOn = true;
  EXPECT_EQ(run.Run(10), 27);
  EXPECT_EQ(run.layout.recorderSteps, 1000);
  for (const std::string& entry : run.device.log) EXPECT_EQ(entry[0], 'T') << entry;
}

TEST(RunSteps, StepsShorterThanTheirWorkFallBehindButNeverStandStill) {
  // Each pass of the headless loop costs a millisecond of virtual time (its keyboard poll):
  // steps of 0.5 ms fall behind by half a millisecond each. A lag of a second restarts the
  // schedule from the clock, so the run goes on at the pace its work allows.
  StepsRun run("wait:10 Esc");
  EXPECT_EQ(run.Run(0.5), 27);
  EXPECT_NEAR(run.layout.recorderSteps, 10000, 2);
}

TEST(RunSteps, AKeyIsAnsweredBeforeTheNextStepIsDue) {
  // Steps of a third of a second: Esc at 1.05 s ends the run then (and one keyboard poll
  // later), not at the step of 1.31 s.
  StepsRun run("wait:1.05 Esc");
  EXPECT_EQ(run.Run(327.675), 27);
  EXPECT_EQ(run.device.inner.NowUs(), 1'051'000);
  EXPECT_EQ(run.layout.recorderSteps, 4);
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

// How often an animal calls in real time: its calls in the first T seconds of a run (the
// call at 0 counted), as the sound on its own voice shows them.
int CallsWithin(const std::vector<SoundEvent>& sounds, int voice, double seconds) {
  int64_t first = -1;
  int calls = 0;
  for (const SoundEvent& e : sounds) {
    if (e.voice != voice || e.frequencyHz != 3000) continue;
    if (first < 0) first = e.timeUs;
    calls += e.timeUs - first < std::llround(seconds * kSecondUs);
  }
  return calls;
}

TEST(RunSteps, AnAnimalOfCycleCCallsCeilTOverCTimesInTSeconds) {
  struct Case {
    uint16_t a, b;  // periodic cycle lengths, ms
    double seconds;
  };
  const Case cases[] = {{2520, 2000, 29},  {1000, 2000, 10.5}, {1000, 2000, 9.5},
                        {1733, 3000, 7.3}, {1733, 3000, 61.7}, {4000, 1100, 25},
                        {1250, 1250, 13}};
  for (const Case& c : cases) {
    OscillatorPair pair;
    pair[1].animal = PeriodicAnimal(c.a);
    pair[2].animal = PeriodicAnimal(c.b);
    BuildResponseTables(pair);
    const double stepMs = SimStepMs(pair);
    StepsState state(pair);
    state.switches.soundOn = true;
    HeadlessDevice device(ParseKeyScript("wait:" + std::to_string(c.seconds + 1) + " Esc"));
    Platform p(device);
    ASSERT_EQ(state.Run(p, stepMs), 27);
    for (int i = 1; i <= 2; ++i) {
      const double cycleS = pair[i].cycleSteps * stepMs / 1000;
      const double calls = c.seconds / cycleS;
      ASSERT_GT(std::abs(calls - std::round(calls)), 0.01 * std::max(1.0, std::round(calls)))
          << "a case within 1 % of a whole number of cycles";
      EXPECT_EQ(CallsWithin(device.Sounds(), i - 1, c.seconds), std::ceil(calls))
          << c.a << " against " << c.b << " ms, animal " << i << " in " << c.seconds << " s";
    }
  }
}

TEST(RunSteps, AFreezeOfAMinuteIsNeitherCaughtUpNorWaitedFor) {
  // A second of steps, then the process stands still for 60 s (a hidden tab, a suspended
  // laptop) while Esc is pressed: the key is answered at once and no minute of steps is
  // run to catch up.
  testing::FakeHost host;
  host.freezeAtUs = 1 * kSecondUs;
  host.freezeForUs = 60 * kSecondUs;
  host.keys = {{1 * kSecondUs, {27}}};
  RealTimeDevice device(host);
  Platform p(device);
  StepsState state;
  EXPECT_EQ(state.Run(p, 10), 27);
  EXPECT_LT(host.nowUs, 61 * kSecondUs + 20'000);
  EXPECT_NEAR(state.layout.recorderSteps, 100, 2);
}

TEST(RunSteps, OnTheRealTimeDeviceStepsKeepTheirTimeAndFramesAreShown) {
  testing::FakeHost host;
  host.keys = {{10 * kSecondUs, {27}}};
  RealTimeDevice device(host);
  Platform p(device);
  StepsState state;
  BuildSimulationScreen(p, state.layout, state.animals);
  state.switches.soundOn = false;
  EXPECT_EQ(state.Run(p, 12.6), 27);
  EXPECT_NEAR(state.layout.recorderSteps, 10000 / 12.6, 1);
  // The screen changes at every call and every end of a call's light: frames come with them.
  EXPECT_GE(host.PresentsSince(0), 15);
  EXPECT_GT(host.restedUs, 9 * kSecondUs);  // the steps' waits rest, they do not spin
}

// The commands of phases 0..21 of one call on `voice`, as the call sound rule gives them.
std::vector<std::string> CallPattern(int voice, int phase) {
  std::vector<std::string> out;
  if (phase <= 18 && phase % 2 == 0) out.push_back(Tag(voice, 3000 + phase));
  if ((phase <= 17 && phase % 2 == 1) || phase == 20) out.push_back(Tag(voice, 0));
  return out;
}

TEST(CallSound, OneCallIsTenRisingPulsesOneStepEachThenSilence) {
  StepsRun run("wait:0.5 Esc");
  run.switches.soundOn = true;
  run.switches.AnimalOn(2) = false;
  run.Run(10);
  std::vector<std::string> expected;
  for (int phase = 0; phase <= 30; ++phase) {
    for (const auto& s : CallPattern(0, phase)) expected.push_back(s);
  }
  ASSERT_GE(run.device.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(run.device.log.begin(),
                                     run.device.log.begin() + static_cast<long>(expected.size())),
            expected);
  // The recorded tones: 3000, 3002 .. 3018 Hz, each a step of 10 ms long, the last two,
  // on the schedule of the steps (the first step follows the first keyboard poll, 1 ms of
  // virtual time after the schedule's start).
  ASSERT_GE(run.device.inner.Sounds().size(), 20u);
  std::vector<SoundEvent> tones(run.device.inner.Sounds().begin(),
                                run.device.inner.Sounds().begin() + 20);
  const int64_t start = tones[1].timeUs - 10'000;
  EXPECT_EQ(tones[0].timeUs - start, 1000);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(tones[2 * k].frequencyHz, 3000 + 2 * k) << k;
    if (k > 0) {
      EXPECT_EQ(tones[2 * k].timeUs - start, 20'000 * k) << k;
    }
    EXPECT_EQ(tones[2 * k + 1].frequencyHz, 0) << k;
    EXPECT_EQ(tones[2 * k + 1].timeUs - start, 20'000 * k + (k < 9 ? 10'000 : 20'000)) << k;
  }
}

TEST(CallSound, BothAnimalsSoundAtOnceEachOnItsOwnVoice) {
  StepsRun run("wait:0.1 Esc");
  run.switches.soundOn = true;
  run.Run(10);
  const std::vector<std::string> firstTwoSteps = {Tag(0, 3000), Tag(1, 3000), Tag(0, 0), Tag(1, 0)};
  ASSERT_GE(run.device.log.size(), firstTwoSteps.size());
  EXPECT_EQ(std::vector<std::string>(run.device.log.begin(), run.device.log.begin() + 4),
            firstTwoSteps);
  const std::vector<SoundEvent>& sounds = run.device.inner.Sounds();
  ASSERT_GE(sounds.size(), 4u);
  EXPECT_EQ(sounds[0].timeUs, sounds[1].timeUs);
  EXPECT_EQ(sounds[0].voice, 0);
  EXPECT_EQ(sounds[1].voice, 1);
}

TEST(RunChorusSimulation, SoundKeySilencesAndTogglesAndAnimalKeysSwitchCalls) {
  // Sound on, B off, then A off and on again: A calls (3000 Hz) in the step after it is on.
  LoggingDevice device("s 2 wait:0.3 1 wait:0.3 1 wait:0.05 Esc");
  Platform p(device);
  RunChorusSimulation(p, TwoFreeAnimals(), SimulationMode::kSimulation);
  const auto& log = device.log;
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "N");  // "s": silence, then sound on
  EXPECT_EQ(log[1], "N");  // "2" returns from the steps: B off silences, then the loop does
  EXPECT_EQ(log[2], "N");
  EXPECT_EQ(log[3], Tag(0, 3000));  // A's call in the first step
  // A switched off: silence and no more tones until it is on again.
  std::vector<size_t> starts;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == Tag(0, 3000)) starts.push_back(i);
  ASSERT_EQ(starts.size(), 2u);
  const size_t off = starts[1] - 3;  // "1" off: N (switch), N (loop); "1" on: N (loop)
  EXPECT_EQ(log[off], "N");
  EXPECT_EQ(log[off + 1], "N");
  EXPECT_EQ(log[off + 2], "N");
  EXPECT_EQ(log.back(), "N");  // silent on return
  for (const std::string& entry : log) EXPECT_NE(entry.substr(0, 2), "T1") << "B is off";
}

TEST(RunChorusSimulation, TheSoundSwitchIsShownFromStartToEnd) {
  testing::FakeHost host;
  host.keys = {{100'000, {'s'}}, {200'000, {'S'}}, {300'000, {'s'}}, {400'000, {27}}};
  RealTimeDevice device(host);
  Platform p(device);
  RunChorusSimulation(p, TwoFreeAnimals(), SimulationMode::kSimulation);
  EXPECT_EQ(host.soundSwitches, (std::vector<bool>{false, true, false, true, false}));
}

}  // namespace
}  // namespace chorvox
