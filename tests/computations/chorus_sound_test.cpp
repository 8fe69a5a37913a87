// SPDX-License-Identifier: MIT
// The chorus as sound: one square-wave voice per animal switched by the call sound, each step
// at its own frames, and the batch run's late start.
#include "computations/chorus_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "computations/sim_engine.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

OscillatorPair PeriodicPair(uint16_t a, uint16_t b) {
  OscillatorPair pair;
  pair[1].animal = PeriodicAnimal(a);
  pair[2].animal = PeriodicAnimal(b);
  BuildResponseTables(pair);
  return pair;
}

std::vector<int16_t> Render(const OscillatorPair& pair, const SimRunPlan& plan, int rate,
                            int channels) {
  std::vector<int16_t> out;
  ChorusSound sound(SimStepMs(pair), rate, channels, [&](const int16_t* s, size_t frames) {
    out.insert(out.end(), s, s + frames * static_cast<size_t>(channels));
  });
  SimRunPlan run = plan;
  run.sound = true;
  RunSimulation(pair, run, sound);
  sound.Flush();
  return out;
}

// The voice of an animal whose call started at `callStep` sounds in step k when the call's
// phase there is even and at most 18, or 19 (the last pulse lasts two steps).
bool Sounds(long step, const std::vector<long>& calls, long cycle) {
  for (const long c : calls) {
    const long phase = step - c;
    if (phase >= 0 && phase < cycle && ((phase <= 18 && phase % 2 == 0) || phase == 19))
      return true;
  }
  return false;
}

TEST(ChorusSound, EachVoiceSoundsItsPulsesOnTheFramesOfTheirSteps) {
  // Steps of 10 ms; A calls every 200 steps, B every 150.
  const OscillatorPair pair = PeriodicPair(2000, 1500);
  SimRunPlan plan;
  plan.steps = 400;
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    const std::vector<int16_t> stereo = Render(pair, plan, rate, 2);
    ASSERT_EQ(stereo.size(), static_cast<size_t>(StepStartFrame(400, 10.0, rate)) * 2);
    for (long step = 0; step < 400; ++step) {
      const int64_t from = StepStartFrame(step, 10.0, rate),
                    to = StepStartFrame(step + 1, 10.0, rate);
      const bool a = Sounds(step, {0, 200}, 200), b = Sounds(step, {0, 150, 300}, 150);
      int changes[2] = {0, 0};
      for (int64_t f = from; f < to; ++f) {
        for (int v = 0; v < 2; ++v) {
          const int16_t x = stereo[static_cast<size_t>(f) * 2 + v];
          ASSERT_EQ(x != 0, v == 0 ? a : b) << "step " << step << " voice " << v;
          if (x != 0) {
            EXPECT_EQ(std::abs(x), kCallAmplitude);
          }
          if (f > from && x != 0 && x != stereo[static_cast<size_t>(f - 1) * 2 + v]) ++changes[v];
        }
      }
      // A pulse of phase p is a square wave of 3000 + p Hz: two sign changes a period.
      if (a && step % 200 <= 18) {
        EXPECT_NEAR(changes[0], 2 * (3000 + step % 200) / 100.0, 2.0) << "step " << step;
      }
    }
    // Mixed into one channel the voices add up.
    const std::vector<int16_t> mono = Render(pair, plan, rate, 1);
    ASSERT_EQ(mono.size() * 2, stereo.size());
    for (size_t f = 0; f < mono.size(); ++f) {
      ASSERT_EQ(mono[f], stereo[2 * f] + stereo[2 * f + 1]) << f;
    }
  }
}

TEST(ChorusSound, StepsStartAtTheFrameNearestTheirTime) {
  EXPECT_EQ(StepStartFrame(0, 13.05, 48000), 0);
  EXPECT_EQ(StepStartFrame(179, 13.05, 48000), 112126);  // 2335.95 ms: 112125.6 frames
  EXPECT_EQ(StepStartFrame(1, 13.05, 44100), 576);       // 575.505
  EXPECT_EQ(StepStartFrame(3, 5.0 / 3, 48000), 240);
}

TEST(SimulationRun, ALateAnimalStaysOffUntilItsFirstCall) {
  const OscillatorPair pair = testing::TestPair(14, 20);
  SimRunPlan plan;
  plan.steps = 3000;
  plan.switches = MakeCouplingSchedule({0}, {}, 3000);
  for (const int late : {1, 2}) {
    plan.lateAnimal = late;
    plan.lateStep = 77;
    std::vector<SimEvent> events;
    SimulateSteps(pair, plan, [&](const SimEvent& e) { events.push_back(e); });
    ASSERT_FALSE(events.empty());
    long firstLate = -1;
    for (const SimEvent& e : events) {
      if (e.step < 77) {
        EXPECT_FALSE(e.stimulus);
        EXPECT_NE(e.animal, late);
      }
      if (!e.stimulus && e.animal == late && firstLate < 0) firstLate = e.step;
    }
    EXPECT_EQ(firstLate, 77);
    // From its first call on, the late animal takes part in the coupling.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [&](const SimEvent& e) { return e.stimulus && e.animal == late; }));
  }
  // No late start: the run of the plain step rule.
  plan.lateStep = 0;
  std::vector<SimEvent> events;
  SimulateSteps(pair, plan, [&](const SimEvent& e) { events.push_back(e); });
  EXPECT_EQ(events, SimulateSteps(pair, 3000, plan.switches).events);
}

TEST(SimulationRun, TheFirstCallOffsetIsTakenToTheNearestStep) {
  struct Case {
    double offsetMs;
    int lateAnimal;
    long lateStep;
  } cases[] = {{704.7, 2, 54}, {-704.7, 1, 54}, {6.6, 2, 1}, {6.4, 2, 0}, {0, 2, 0}};
  for (const Case& c : cases) {
    SimRunPlan plan;
    SetFirstCallOffset(plan, c.offsetMs, 13.05);
    EXPECT_EQ(plan.lateAnimal, c.lateAnimal) << c.offsetMs;
    EXPECT_EQ(plan.lateStep, c.lateStep) << c.offsetMs;
  }
}

}  // namespace
}  // namespace chorvox
