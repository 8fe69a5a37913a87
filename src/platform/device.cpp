// SPDX-License-Identifier: MIT
#include "platform/device.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace chorvox {

// Reads the clock once, so that the local time fields and the hundredths describe the same
// instant; 987 ms gives 98, cut off rather than rounded.
TimeOfDay SystemTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return TimeOfDay{tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), static_cast<int>(ms / 10)};
}

}  // namespace chorvox
