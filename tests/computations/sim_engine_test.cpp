// SPDX-License-Identifier: MIT
// The step and coupling rules, the layout, and the clock schedule, without a screen.
#include "computations/sim_engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/sim_fixtures.h"

namespace chorvox {
namespace {

using testing::Constant;
using testing::EngineRun;
using testing::FreeRunning;
using testing::MakeOscillator;
using testing::MakePairOf;
using Entry = testing::StepLog::Entry;

// Drives the simulation engine step by step without a screen and checks the event log it leaves,
// then tests the layout, the stimulus rule and the clock functions on their own. EngineRun holds
// the animals, switches, layout and log, and its state carries over from one Steps call to the
// next, so a test can alter a phase or a switch in mid-run. A log entry is step, kind, animal and
// value: C is a call, X a stimulus received, G the grey fill and S the sound, and for X and S the
// value is a phase.
OscillatorPair FreePair(int stepsA, int stepsB) {
  return MakePairOf(MakeOscillator(stepsA, 2000, FreeRunning(stepsA)),
                    MakeOscillator(stepsB, 2000, FreeRunning(stepsB)));
}

TEST(SimLayout, TemplatesAndAnimalPositions) {
  struct Case {
    int mode;
    int x1, y1, x2, y2, rx1, ry1, rx2, ry2, rows, ax, bx, y;
  };
  const Case cases[] = {
      {1, 150, 50, 490, 250, 50, 280, 590, 430, 3, 113, 227, 100},
      {2, 30, 90, 260, 310, 20, 370, 620, 450, 2, 77, 153, 110},
      {3, 210, 90, 430, 310, 50, 370, 590, 450, 2, 73, 147, 110},
  };
  for (const Case& c : cases) {
    const SimLayout l = MakeSimLayout(static_cast<SimulationMode>(c.mode));
    EXPECT_EQ(l.animalPanel.x1, c.x1);
    EXPECT_EQ(l.animalPanel.y1, c.y1);
    EXPECT_EQ(l.animalPanel.x2, c.x2);
    EXPECT_EQ(l.animalPanel.y2, c.y2);
    EXPECT_EQ(l.recorderPanel.x1, c.rx1);
    EXPECT_EQ(l.recorderPanel.y1, c.ry1);
    EXPECT_EQ(l.recorderPanel.x2, c.rx2);
    EXPECT_EQ(l.recorderPanel.y2, c.ry2);
    EXPECT_EQ(l.recorderRows, c.rows);
    EXPECT_EQ(l.markHeight, 10);
    EXPECT_EQ(l.recorderSteps, 0);
    // Positions are relative to the panel: one and two thirds of its width, rounded, and half its
    // height. Mode 1 is 490 - 150 = 340 wide, giving 113 and 227, and 200 high, giving 100.
    EXPECT_EQ(l.animalX[0], c.ax) << "mode " << c.mode;
    EXPECT_EQ(l.animalX[1], c.bx) << "mode " << c.mode;
    EXPECT_EQ(l.animalY[0], c.y);
    EXPECT_EQ(l.animalY[1], c.y);
  }
}

TEST(SimLayout, InitCopiesTablesAndSetsFillPointsAndColours) {
  OscillatorPair pair = FreePair(200, 137);
  // A value that differs from the free-running table shows that the table is copied as it stands,
  // not computed anew.
  pair[2].response[5] = 999;
  const SimLayout layout = MakeSimLayout(SimulationMode::kCouplingMap);
  SimAnimals animals;
  InitSimAnimals(pair, animals, layout);
  EXPECT_EQ(animals[1].cycleSteps, 200);
  EXPECT_EQ(animals[2].cycleSteps, 137);
  // An undisturbed cycle ends after the oscillator's own number of steps; a stimulus moves this
  // end later.
  EXPECT_EQ(animals[2].cycleEnd, 137);
  EXPECT_EQ(animals[2].phase, 0);
  EXPECT_EQ(animals[2].response[5], 999);
  EXPECT_EQ(animals[1].fillX, 77);
  EXPECT_EQ(animals[2].fillX, 153);
  EXPECT_EQ(animals[2].fillY, 110);
  EXPECT_EQ(animals[1].colour, 14);
  EXPECT_EQ(animals[2].colour, 11);
}

TEST(SimStepMs, ReferenceIsTheOscillatorWithMoreStepsAndBOnATie) {
  OscillatorPair pair = FreePair(200, 100);
  pair[1].animal.cycleLength = 3000;
  pair[2].animal.cycleLength = 1500;
  // A has more steps, so its length counts: 3000 ms / 200 = 15 ms.
  EXPECT_DOUBLE_EQ(SimStepMs(pair), 15.0);
  pair = FreePair(150, 200);
  pair[1].animal.cycleLength = 1500;
  pair[2].animal.cycleLength = 2001;
  EXPECT_DOUBLE_EQ(SimStepMs(pair), 10.005);
  pair = FreePair(200, 200);
  pair[1].animal.cycleLength = 1000;
  pair[2].animal.cycleLength = 4000;
  // B gives 4000 / 200 = 20 ms; taking A on the tie would give 5 ms.
  EXPECT_DOUBLE_EQ(SimStepMs(pair), 20.0);  // tie: B
}

TEST(SimStep, FirstStepBothCallThenFreeRhythms) {
  EngineRun run(FreePair(200, 150));
  run.Steps(1);
  EXPECT_EQ(run.log.Of('C'), (std::vector<Entry>{{0, 'C', 1, 0}, {0, 'C', 2, 0}}));
  // This continues the same run, so steps 1 to 499 follow and 500 have been made in all.
  run.Steps(499);
  // A calls at multiples of 200 and B at multiples of 150. With the coupling off neither shifts
  // the other, so there are no stimuli in the log.
  EXPECT_EQ(run.log.Of('C'), (std::vector<Entry>{{0, 'C', 1, 0},
                                                 {0, 'C', 2, 0},
                                                 {150, 'C', 2, 0},
                                                 {200, 'C', 1, 0},
                                                 {300, 'C', 2, 0},
                                                 {400, 'C', 1, 0},
                                                 {450, 'C', 2, 0}}));
  EXPECT_TRUE(run.log.Of('X').empty());
  // Each call is shown for 20 steps.
  EXPECT_EQ(run.log.Of('G').front(), (Entry{20, 'G', 1, 0}));
  EXPECT_EQ(run.layout.recorderSteps, 500);
}

TEST(SimStep, BothCallingAtOnceStimulateEachOtherAtPhaseZero) {
  EngineRun run(
      MakePairOf(MakeOscillator(200, 2000, Constant(50)), MakeOscillator(150, 2000, Constant(70))));
  run.switches.couplingOn = true;
  // Both calls at step 0 reach the other at phase 0. A answers after 50 steps and meets B at phase
  // 50, which moves B's call from step 70 to 50 + 70 = 120. That call meets A at phase 120 - 50 =
  // 70, so A calls at 170, the last of the 171 steps.
  run.Steps(171);
  EXPECT_EQ(
      run.log.Of('X'),
      (std::vector<Entry>{
          {0, 'X', 2, 0}, {0, 'X', 1, 0}, {50, 'X', 2, 50}, {120, 'X', 1, 70}, {170, 'X', 2, 50}}));
  EXPECT_EQ(
      run.log.Of('C'),
      (std::vector<Entry>{
          {0, 'C', 1, 0}, {0, 'C', 2, 0}, {50, 'C', 1, 0}, {120, 'C', 2, 0}, {170, 'C', 1, 0}}));
}

TEST(SimStep, StimulusBeyondTheCycleIsTakenAtTheLastStep) {
  for (const uint16_t phase : {uint16_t{100}, uint16_t{150}}) {
    Oscillator a = MakeOscillator(100, 1000, Constant(3));
    // Only the last entry holds 7, so the result shows which entry was read; any other would give
    // 3.
    a.response[99] = 7;
    EngineRun run(MakePairOf(a, MakeOscillator(200, 2000, FreeRunning(200))));
    run.switches.couplingOn = true;
    run.animals[1].phase = phase;  // a cycle lengthened by an earlier stimulus
    run.animals[1].cycleEnd = 190;
    run.animals[2].phase = 200;  // B starts a call in this step
    run.animals[2].cycleEnd = 200;
    run.Steps(1);
    EXPECT_EQ(run.log.Of('X'), (std::vector<Entry>{{0, 'X', 1, 99}})) << phase;
    // The phase is set back to 99 and the call is due 7 steps later, at 99 + 7 = 106. By the end
    // of the step the phase has advanced to 100.
    EXPECT_EQ(run.animals[1].cycleEnd, 106) << phase;
    EXPECT_EQ(run.animals[1].phase, 100) << phase;
  }
}

TEST(SimStep, ResponseOfZeroCallsInTheNextStep) {
  Oscillator b = MakeOscillator(150, 1500, FreeRunning(150));
  b.response[30] = 0;
  EngineRun run(MakePairOf(MakeOscillator(200, 2000, FreeRunning(200)), b));
  run.Steps(30);
  // Steps 0 to 29 are done, so step 30 comes next. Putting the phase at the cycle's end makes A
  // call in it.
  run.animals[1].phase = 200;  // A calls at step 30, when B's phase is 30
  run.switches.couplingOn = true;
  run.Steps(2);
  // The stimulus at step 30 makes B's call due at once, but it is made in step 31. That call
  // starts a new cycle, so the end is back at 150.
  EXPECT_EQ(run.log.Of('X').front(), (Entry{30, 'X', 2, 30}));
  EXPECT_EQ(run.log.Of('C').back(), (Entry{31, 'C', 2, 0}));
  EXPECT_EQ(run.animals[2].cycleEnd, 150);
}

TEST(SimStep, CycleShorterThanTwentyStepsNeverTurnsGreyAndRestartsTheSound) {
  EngineRun run(FreePair(12, 200));
  run.switches.soundOn = true;
  run.switches.AnimalOn(2) = false;
  run.Steps(30);
  EXPECT_EQ(run.log.Of('C'),
            (std::vector<Entry>{{0, 'C', 1, 0}, {12, 'C', 1, 0}, {24, 'C', 1, 0}}));
  // The grey fill comes at phase 20, which a cycle of 12 steps does not reach.
  EXPECT_TRUE(run.log.Of('G').empty());
  std::vector<int> phases;
  for (const Entry& e : run.log.Of('S')) phases.push_back(e.value);
  std::vector<int> expected;
  // The sound is logged in every step with the animal's phase and starts again at 0 with each
  // call, here at steps 12 and 24.
  for (int s = 0; s < 30; ++s) expected.push_back(s % 12);
  EXPECT_EQ(phases, expected);
}

TEST(SimStep, StimulusBringingTheCallWithinTwentyStepsSkipsTheGreyFill) {
  EngineRun run(MakePairOf(MakeOscillator(200, 2000, Constant(10)),
                           MakeOscillator(200, 2000, FreeRunning(200))));
  run.switches.couplingOn = true;
  run.Steps(25);
  // A hears B at phase 0 and calls again at step 10, before its grey fill at phase 20.
  EXPECT_EQ(run.log.Of('C')[2], (Entry{10, 'C', 1, 0}));
  for (const Entry& e : run.log.Of('G')) EXPECT_NE(e.animal, 1) << e.step;
  EXPECT_EQ(run.log.Of('G'), (std::vector<Entry>{{20, 'G', 2, 0}}));
}

TEST(SimStep, AnimalOffKeepsCyclingUnseenAndCouplingStops) {
  EngineRun run(FreePair(200, 150));
  run.switches.couplingOn = true;
  run.switches.AnimalOn(2) = false;
  run.switches.soundOn = true;
  run.Steps(160);
  for (const Entry& e : run.log.entries) {
    EXPECT_NE(e.kind, 'X');
    if (e.kind == 'C' || e.kind == 'G') {
      EXPECT_EQ(e.animal, 1);
    }
  }
  // The sound has one entry per step for the visible animal, not one per call.
  EXPECT_EQ(run.log.Of('S').size(), 160u);  // A's sound only
  for (const Entry& e : run.log.Of('S')) EXPECT_EQ(e.animal, 1) << e.step;
  // B keeps its rhythm while it is off: steps 150 to 159 are ten steps into its new cycle.
  EXPECT_EQ(run.animals[2].phase, 10);  // B started a new cycle at step 150
  EXPECT_EQ(run.animals[2].cycleEnd, 150);
}

TEST(NextStimulusPhase, FollowsTheCouplingMapRule) {
  // X = A (60 steps), Y = B (100 steps).
  Oscillator a = MakeOscillator(60, 600, Constant(0));
  Oscillator b = MakeOscillator(100, 1000, Constant(0));
  SimAnimals animals;
  const SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
  // The animals hold copies of the tables, so each change to a or b needs another call of this
  // before it counts.
  auto set = [&] { InitSimAnimals(MakePairOf(a, b), animals, layout); };
  // R_A[s] >= L_B: s + L_B, or 0 when that reaches L_A.
  a.response[5] = 100;
  set();
  // R_A[5] = 100 reaches L_B = 100, and 5 + 100 = 105 is beyond A's 60 steps, so the result is 0.
  EXPECT_EQ(NextStimulusPhase(animals, 1, 5), 0);
  // Seen from B (X = B, Y = A): R_B[s] >= L_A gives s + L_A, or 0 from L_B on.
  b.response[30] = 60;
  b.response[50] = 70;
  set();
  // 30 + 60 = 90 is still inside B's 100 steps; from phase 50 the sum is 110 and the result is 0.
  EXPECT_EQ(NextStimulusPhase(animals, 2, 30), 90);
  EXPECT_EQ(NextStimulusPhase(animals, 2, 50), 0);
  // R_B[R_A[s]] >= L_A and R_A[s] + L_A < L_B: R_B[R_A[s] + L_A].
  a.response[7] = 20;
  b.response[20] = 70;
  b.response[80] = 33;
  set();
  // R_A[7] = 20 and R_B[20] = 70 is not below 60, so A calls first. B is then at 20 + 60 = 80, and
  // its answer there is 33.
  EXPECT_EQ(NextStimulusPhase(animals, 1, 7), 33);
  // ... and R_A[s] + L_A >= L_B: R_B[0], or 0 when that reaches L_A.
  a.response[8] = 45;
  b.response[45] = 60;
  b.response[0] = 12;
  set();
  // 45 + 60 = 105 passes B's 100 steps, so B has started a new cycle and R_B[0] is taken. The
  // values 59 and 60 below test the limit L_A from both sides.
  EXPECT_EQ(NextStimulusPhase(animals, 1, 8), 12);
  b.response[0] = 59;
  set();
  EXPECT_EQ(NextStimulusPhase(animals, 1, 8), 59);
  b.response[0] = 60;
  set();
  EXPECT_EQ(NextStimulusPhase(animals, 1, 8), 0);
  // The ordinary case.
  a.response[9] = 10;
  b.response[10] = 25;
  set();
  EXPECT_EQ(NextStimulusPhase(animals, 1, 9), 25);
}

// Times are in microseconds and step lengths in milliseconds, and a fraction of a microsecond is
// kept: 7.25 plus 10 ms is 10007.25.
TEST(Clock, NextStepTimeIsTheStepLengthLaterToTheMicrosecond) {
  struct Case {
    double scheduledUs, stepMs, nextUs;
  };
  // Steps keep their real length: no rounding to the clock's resolution, no roll-over.
  const Case cases[] = {{0, 5, 5000},
                        {0, 12.6, 12600},
                        {1000, 4.99, 5990},
                        {0, 0.005, 5},
                        {7.25, 10, 10007.25},
                        {0, 0, 0},
                        {3e11, 327.675, 3e11 + 327675}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NextStepTime(c.scheduledUs, c.stepMs), c.nextUs)
        << c.scheduledUs << " + " << c.stepMs;
  }
}

// The clock counts whole microseconds while a scheduled time may have a fraction: 1000.5 is not
// reached at 1000 but at 1001.
TEST(Clock, StepTimeIsReachedOnceTheClockHasCome) {
  struct Case {
    double scheduledUs;
    int64_t nowUs;
    bool reached;
  };
  const Case cases[] = {{1000, 999, false},
                        {1000, 1000, true},
                        {1000.5, 1000, false},
                        {1000.5, 1001, true},
                        {1000, 61'000'000, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(StepTimeReached(c.scheduledUs, c.nowUs), c.reached)
        << c.scheduledUs << " at " << c.nowUs;
  }
}

TEST(StepSchedule, AThousandStepsOfAnAnimalsLengthTakeItsTimeExactly) {
  // 2520 ms over 200 steps: 12.6 ms a step, 200 steps a cycle of 2.52 s.
  for (const double stepMs : {12.6, 10.0, 0.01, 327.675}) {
    StepSchedule s;
    s.Start(5'000'000);
    for (int i = 0; i < 1000; ++i) s.Advance(stepMs);
    // The due time is a running sum, so any rounding per step would add up: 12.6 ms taken as 13
    // would be 400 ms off after 1000 steps.
    EXPECT_NEAR(s.dueUs, 5'000'000 + 1000 * stepMs * 1000, 1e-3) << stepMs;
  }
}

TEST(StepSchedule, TheClockTimeToWaitForIsTheFirstAtWhichTheStepIsDue) {
  for (const double stepMs : {12.6, 0.0004, 10.0}) {
    StepSchedule s;
    s.Start(1000);
    s.Advance(stepMs);
    // The due time is rounded up to a whole microsecond. A step of 0.0004 ms is due at 1000.4, so
    // the wait is for 1001, and 1000 is still too early.
    const int64_t due = s.DueClockUs();
    EXPECT_TRUE(s.Reached(due)) << stepMs;
    EXPECT_FALSE(s.Reached(due - 1)) << stepMs;
  }
}

TEST(StepSchedule, ALagOfMoreThanASecondRestartsFromTheClock) {
  struct Case {
    int64_t dueUs, clockUs, afterUs;
  };
  const Case cases[] = {
      {1000, 1000, 1000},           {1000, 500'000, 1000},          {1000, 1'001'000, 1000},
      {1000, 1'001'001, 1'001'001}, {1000, 61'000'000, 61'000'000}, {5'000'000, 1000, 5'000'000}};
  for (const Case& c : cases) {
    StepSchedule s;
    s.Start(c.dueUs);
    // A lag of exactly 1,000,000 us keeps the schedule and one microsecond more restarts it at the
    // clock. A due time that lies ahead, as in the last case, is left alone.
    s.LimitLag(c.clockUs);
    EXPECT_EQ(s.dueUs, static_cast<double>(c.afterUs)) << c.dueUs << " at " << c.clockUs;
  }
}

TEST(CouplingSchedule, SortsAndRejectsContradictionsAndStepsOutside) {
  // The first list switches the coupling on, the second off; both are merged in order of step.
  const auto s = MakeCouplingSchedule({30, 5}, {12}, 40);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].step, 5);
  EXPECT_TRUE(s[0].on);
  EXPECT_EQ(s[1].step, 12);
  EXPECT_FALSE(s[1].on);
  EXPECT_EQ(s[2].step, 30);
  // The step count itself is still allowed as a switch step. One beyond it, a negative one, or one
  // step in both lists throws.
  EXPECT_NO_THROW(MakeCouplingSchedule({40}, {}, 40));
  EXPECT_THROW(MakeCouplingSchedule({41}, {}, 40), std::invalid_argument);
  EXPECT_THROW(MakeCouplingSchedule({}, {-1}, 40), std::invalid_argument);
  EXPECT_THROW(MakeCouplingSchedule({7}, {7}, 40), std::invalid_argument);
}

TEST(SimulateSteps, CouplingSwitchesTakeEffectBeforeTheirStep) {
  const OscillatorPair pair =
      MakePairOf(MakeOscillator(200, 2000, Constant(50)), MakeOscillator(150, 1500, Constant(70)));
  // The step length is A's, 2000 ms / 200 = 10 ms. The coupling is on from step 150 up to, but not
  // including, step 300.
  const SimRecord r = SimulateSteps(pair, 400, MakeCouplingSchedule({150}, {300}, 400));
  EXPECT_DOUBLE_EQ(r.stepMs, 10.0);
  std::vector<SimEvent> stimuli, calls;
  for (const SimEvent& e : r.events) (e.stimulus ? stimuli : calls).push_back(e);
  // Free rhythms until 150; B's call at 150 is the first stimulus (A at phase 150).
  ASSERT_FALSE(stimuli.empty());
  EXPECT_EQ(stimuli.front(), (SimEvent{150, true, 1, 150}));
  for (const SimEvent& e : stimuli) EXPECT_LT(e.step, 300);
  EXPECT_EQ(calls[0], (SimEvent{0, false, 1, 0}));
  EXPECT_EQ(calls[1], (SimEvent{0, false, 2, 0}));
  EXPECT_EQ(calls[2], (SimEvent{150, false, 2, 0}));
  // A then calls 50 steps after B's call.
  EXPECT_EQ(calls[3], (SimEvent{200, false, 1, 0}));
}

}  // namespace
}  // namespace chorvox
