// SPDX-License-Identifier: MIT
#pragma once
// How a real-time device keeps a program that waits by polling from spinning: a loop that
// does nothing but poll the keyboard, or read the clock until it moves on, rests meanwhile.
// The bookkeeping lives here; how to rest is the device's.
#include <cstdint>

#include "platform/device.h"

namespace chorvox {

// A streak of key polls longer than this, at less than kSpinPollUs a poll: a spin loop.
constexpr int64_t kSpinStreakUs = 50000;
constexpr int64_t kSpinPollUs = 5;

struct PollPacing {
  // The current run of key polls with no other device call and no key.
  int64_t streakPolls = 0;
  int64_t streakStartUs = 0;
  int64_t streakSleptUs = 0;
  // The clock as the previous call read it, when that call was a clock read.
  TimeOfDay lastTime{-1, -1, -1, -1};

  void EndPollStreak() { streakPolls = 0, streakSleptUs = 0; }
  void ForgetTime() { lastTime = TimeOfDay{-1, -1, -1, -1}; }

  // Counts a key poll that found no key, made at `nowUs` (microseconds of the device's
  // clock). True when the streak is a spin loop: the device rests now and reports how long
  // with Rested.
  bool SpinLoop(int64_t nowUs);
  void Rested(int64_t us) { streakSleptUs += us; }

  // The system's time of day. Read after read with nothing between, the caller waits for
  // the clock to move on: when the reading repeats the previous one, `rest()` lets the core
  // rest and the clock is read again.
  template <typename Rest>
  TimeOfDay ReadClock(Rest&& rest) {
    TimeOfDay tod = SystemTimeOfDay();
    if (tod == lastTime) {
      rest();
      tod = SystemTimeOfDay();
    }
    lastTime = tod;
    return tod;
  }
};

}  // namespace chorvox
