// SPDX-License-Identifier: MIT
// The headless device: script keys on a virtual clock, recorded sounds.
#include "platform/headless_device.h"

#include <gtest/gtest.h>

namespace chorvox {
namespace {

// Runs the device on short key scripts and checks what each call does to its virtual clock, which
// counts microseconds. Polls such as KeyPressed, GetTime and ClockUs move the clock by one
// millisecond, Delay by its argument, while ReadKey and WaitUntil jump straight to the moment they
// wait for. A wait in the script counts from the key before it, so the tests first take that key
// and then measure. Running out of script shows as a ScriptEnded exception.
constexpr int64_t kSecond = 1'000'000;

HeadlessDevice DeviceWith(const char* tokens) {
  return HeadlessDevice(ParseKeyScript(tokens));
}

TEST(HeadlessDevice, KeyAfterWaitShowsOnlyWhenItsTimeHasPassed) {
  HeadlessDevice d = DeviceWith("a wait:2 b");
  ASSERT_EQ(d.ReadKey(), 'a');
  const int64_t t0 = d.NowUs();
  int polls = 0;
  while (!d.KeyPressed()) {
    ASSERT_LT(d.NowUs() - t0, 2 * kSecond);
    ++polls;
  }
  EXPECT_GE(d.NowUs() - t0, 2 * kSecond);
  // The 2000th poll reaches two seconds and returns true, which ends the loop before it is
  // counted.
  EXPECT_EQ(polls, 1999);       // one millisecond per poll
  EXPECT_TRUE(d.KeyPressed());  // polling does not take the key
  EXPECT_EQ(d.ReadKey(), 'b');
}

TEST(HeadlessDevice, DelayAndClockPollsLetTheWaitPass) {
  HeadlessDevice d = DeviceWith("a wait:2 b");
  d.ReadKey();
  d.Delay(1500);
  EXPECT_FALSE(d.KeyPressed());
  d.Delay(400);
  // The clock stands at 1500 + 1 + 400 = 1901 ms here, as the KeyPressed above took one; 97
  // readings bring it to 1998.
  for (int i = 0; i < 97; ++i) d.GetTime();
  EXPECT_FALSE(d.KeyPressed());  // 1999 ms
  EXPECT_TRUE(d.KeyPressed());   // 2000 ms
}

TEST(HeadlessDevice, WaitingForAKeyLetsVirtualTimeJumpToIt) {
  HeadlessDevice d = DeviceWith("wait:3 x");
  EXPECT_EQ(d.ReadKey(), 'x');
  EXPECT_EQ(d.NowUs(), 3 * kSecond);
}

TEST(HeadlessDevice, ExtendedKeyGivesZeroThenScanCode) {
  HeadlessDevice d = DeviceWith("Ctrl+Right Enter");
  EXPECT_EQ(d.ReadKey(), 0);
  // The scan code is available at once after the zero; the two bytes belong to one key press.
  EXPECT_TRUE(d.KeyPressed());
  EXPECT_EQ(d.ReadKey(), 116);
  EXPECT_EQ(d.ReadKey(), 13);
}

TEST(HeadlessDevice, ScriptEndsAtTheNextWaitForAKey) {
  HeadlessDevice d = DeviceWith("Up");
  d.ReadKey();
  EXPECT_FALSE(d.ScriptUsedUp());  // the scan code still waits
  d.ReadKey();
  EXPECT_TRUE(d.ScriptUsedUp());
  // Polling a used-up script just finds no key at first; it is the blocking read that throws at
  // once.
  EXPECT_FALSE(d.KeyPressed());
  EXPECT_THROW(d.ReadKey(), ScriptEnded);
}

TEST(HeadlessDevice, OnlyPollingEndsTheUsedUpScriptAfterSixtySeconds) {
  HeadlessDevice d = DeviceWith("a");
  d.ReadKey();
  const int64_t t0 = d.NowUs();
  int64_t endedAt = -1;
  try {
    for (;;) {
      d.KeyPressed();
      d.GetTime();
      // A round takes 1 + 1 + 10 = 12 ms, so the end can overshoot the limit by less than the 20
      // ms allowed below.
      d.Delay(10);
    }
  } catch (const ScriptEnded&) {
    endedAt = d.NowUs() - t0;
  }
  EXPECT_GE(endedAt, 60 * kSecond);
  EXPECT_LT(endedAt, 60 * kSecond + 20'000);
}

TEST(HeadlessDevice, FinalWaitEndsTheScriptAfterItsTime) {
  HeadlessDevice d = DeviceWith("a wait:5");
  d.ReadKey();
  EXPECT_TRUE(d.ScriptUsedUp());
  int64_t endedAt = -1;
  try {
    for (;;) d.GetTime();
  } catch (const ScriptEnded&) {
    endedAt = d.NowUs();
  }
  EXPECT_EQ(endedAt, 5 * kSecond);
}

TEST(HeadlessDevice, FinalWaitStillEndsAtTheNextWaitForAKey) {
  HeadlessDevice d = DeviceWith("a wait:5");
  d.ReadKey();
  // No key can follow, so the read throws without the five seconds having been polled away.
  EXPECT_THROW(d.ReadKey(), ScriptEnded);
}

TEST(HeadlessDevice, KeysAddedAfterAFinalWaitComeAfterThatWait) {
  HeadlessDevice d = DeviceWith("a wait:1");
  d.ReadKey();
  d.Delay(400);
  // The added key inherits the pending wait, which still counts from a: b is due at 1000 ms, not
  // at 1400. The polls below happen at 901 and 1002 ms.
  d.AddKeys("b");
  d.Delay(500);
  EXPECT_FALSE(d.KeyPressed());
  d.Delay(100);
  EXPECT_TRUE(d.KeyPressed());
  EXPECT_EQ(d.ReadKey(), 'b');
}

TEST(HeadlessDevice, KeysAddedToAnEndedScriptArriveAgain) {
  HeadlessDevice d = DeviceWith("");
  EXPECT_THROW(d.ReadKey(), ScriptEnded);
  // ScriptEnded is not final for the device; new keys make it usable again.
  d.AddKeys("wait:0.5 Esc");
  EXPECT_EQ(d.ReadKey(), 27);
}

TEST(HeadlessDevice, NegativeDelayDoesNotTurnTimeBack) {
  HeadlessDevice d = DeviceWith("a");
  d.Delay(100);
  d.Delay(-50);
  EXPECT_EQ(d.NowUs(), 100'000);
}

TEST(HeadlessDevice, ClockStartsAtItsTimeOfDayAndWrapsAtMidnight) {
  HeadlessDevice d(ParseKeyScript("a"), TimeOfDay{23, 59, 59, 98});
  // Hundredths are cut, not rounded: 59.981 s still reads as 98.
  TimeOfDay t = d.GetTime();  // 1 ms later
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.seconds, 59);
  EXPECT_EQ(t.hundredths, 98);
  d.Delay(19);  // 20 ms after the start
  t = d.GetTime();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 0);
}

TEST(HeadlessDevice, EveryChangeOfAVoiceIsRecordedWithItsVirtualTime) {
  HeadlessDevice d = DeviceWith("a");
  d.Sound(3000);
  d.Tone(1, 3000);
  d.Delay(10);
  d.Tone(0, 0);
  d.Tone(0, 0);  // silent already: no change
  d.Delay(10);
  d.Sound(3002);
  d.Tone(1, 3000);  // sounding on: no change
  d.Tone(2, 500);   // no such voice
  EXPECT_EQ(d.CurrentFrequency(0), 3002);
  EXPECT_EQ(d.CurrentFrequency(1), 3000);
  d.NoSound();  // both voices
  // Each event holds the time, the voice and the new frequency, with 0 for silence. NoSound gives
  // one event per sounding voice, both at 20 ms.
  const std::vector<SoundEvent> expected = {{0, 0, 3000},      {0, 1, 3000},   {10'000, 0, 0},
                                            {20'000, 0, 3002}, {20'000, 0, 0}, {20'000, 1, 0}};
  EXPECT_EQ(d.Sounds(), expected);
  // Switching the recording off freezes the list, but the voice itself still changes.
  d.SetRecordSounds(false);
  d.Sound(1000);
  EXPECT_EQ(d.Sounds().size(), expected.size());
  EXPECT_EQ(d.CurrentFrequency(), 1000);
}

TEST(HeadlessDevice, WaitUntilLetsVirtualTimeJumpToTheTimeOrTheNextKey) {
  HeadlessDevice d = DeviceWith("a wait:2 b");
  d.ReadKey();
  EXPECT_EQ(d.WaitUntil(500'000), 500'000);
  EXPECT_EQ(d.WaitUntil(400'000), 500'000);          // passed already: at once
  EXPECT_EQ(d.ClockUs(), 501'000);                   // a reading of the clock is a poll
  EXPECT_EQ(d.WaitUntil(9 * kSecond), 2 * kSecond);  // b comes first
  EXPECT_TRUE(d.KeyPressed());
  // The KeyPressed above was a poll, hence the extra 1000 µs; the wait adds nothing.
  EXPECT_EQ(d.WaitUntil(9 * kSecond), 2 * kSecond + 1000);  // a key waits: at once
  EXPECT_EQ(d.ReadKey(), 'b');
}

TEST(HeadlessDevice, WaitUntilEndsTheScriptAsPollingDoes) {
  // After a final wait, at its end; after the last key, once the idle limit has passed.
  HeadlessDevice ending = DeviceWith("a wait:5");
  ending.ReadKey();
  EXPECT_THROW(ending.WaitUntil(60 * kSecond), ScriptEnded);
  EXPECT_EQ(ending.NowUs(), 5 * kSecond);
  HeadlessDevice idle = DeviceWith("a");
  idle.ReadKey();
  // 59 s is still within the idle limit of 60 s, while a wait for 61 s would cross it.
  EXPECT_EQ(idle.WaitUntil(59 * kSecond), 59 * kSecond);
  EXPECT_THROW(idle.WaitUntil(61 * kSecond), ScriptEnded);
}

}  // namespace
}  // namespace chorvox
