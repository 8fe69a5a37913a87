// SPDX-License-Identifier: MIT
#include "platform/poll_pacing.h"

namespace chorvox {

// Work that polls between steps (a sweep column, a cursor drawn pixel by pixel) is never
// slowed: its streaks are short or its polls far apart.
bool PollPacing::SpinLoop(int64_t nowUs) {
  if (streakPolls++ == 0) streakStartUs = nowUs;
  const int64_t busyUs = nowUs - streakStartUs - streakSleptUs;
  return nowUs - streakStartUs > kSpinStreakUs && busyUs < streakPolls * kSpinPollUs;
}

}  // namespace chorvox
