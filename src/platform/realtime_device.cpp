// SPDX-License-Identifier: MIT
#include "platform/realtime_device.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {
namespace {

constexpr int64_t kNoBudget = INT64_MAX;
// A wait for a key with nothing on the screen to blink rests this long at a time.
constexpr int64_t kIdleRestUs = 1'000'000;
// What a frame must leave of a wait: the rest after it is not cut short by its drawing.
constexpr int64_t kFrameMarginUs = 1000;
constexpr int64_t kSpinRestUs = 1000;

RealTimeDevice::FrameObserver& FrameObserverHook() {
  static RealTimeDevice::FrameObserver observer;
  return observer;
}

}  // namespace

void RealTimeDevice::SetFrameObserverForTesting(FrameObserver observer) {
  FrameObserverHook() = std::move(observer);
}

void RealTimeDevice::Pump() {
  host_.Pump(received_);
  keys_.insert(keys_.end(), received_.begin(), received_.end());
  received_.clear();
  lastPumpUs_ = host_.NowUs();
  if (host_.Closed()) throw ProgramExit{0};
}

void RealTimeDevice::Rest(int64_t us, bool forKey) {
  host_.Wait(std::max<int64_t>(us, 0), forKey);
  lastRestUs_ = host_.NowUs();
}

// What every call does that does not wait anyway: events fetched, a frame shown when one is
// due, and the host given a turn now and then, so that busy code (a sweep, the simulation)
// never holds it for long.
void RealTimeDevice::Service(int64_t nowUs, int64_t budgetUs) {
  if (nowUs - lastPumpUs_ >= kPumpIntervalUs) Pump();
  ShowFrame(nowUs, budgetUs);
  if (host_.NowUs() - lastRestUs_ >= kHostTurnUs) {
    Rest(0, false);
    Pump();
  }
}

// Shows the active screen if it changed and the frame rate allows (`anyTime`: whatever the
// rate); returns the microseconds until a frame should be tried again, 0 when nothing waits
// to be shown. A frame that would probably take longer than `budgetUs` waits for a later
// call, unless it is overdue.
int64_t RealTimeDevice::ShowFrame(int64_t nowUs, int64_t budgetUs, bool anyTime) {
  if (text_ == nullptr || graphics_ == nullptr) return 0;
  const int64_t sinceUs = nowUs - lastFrameUs_;
  if (!anyTime && sinceUs < kFrameIntervalUs) return kFrameIntervalUs - sinceUs;
  if (!anyTime && frameCostUs_ > budgetUs && sinceUs < kFrameOverdueUs) {
    return kFrameOverdueUs - sinceUs;
  }
  lastFrameUs_ = nowUs;
  const bool isGraphics = graphics_->IsOpen();
  const int scale = isGraphics ? 1 : std::max(1, host_.TextScale());
  const bool blink = BlinkOn(nowUs);
  if (scale == shownScale_ && shown_.Same(*text_, *graphics_, blink)) return 0;
  if (isGraphics) {
    RenderSurface(*graphics_, 1, blink, image_);
  } else {
    RenderTextPage(*text_, scale, blink, image_);
  }
  shown_.Record(*text_, *graphics_, blink);
  shownScale_ = scale;
  host_.Present(image_, isGraphics);
  frameCostUs_ = (3 * frameCostUs_ + (host_.NowUs() - nowUs)) / 4;
  if (FrameObserverHook()) FrameObserverHook()(image_, isGraphics);
  return 0;
}

// Rests until `deadlineUs`, showing frames and fetching events meanwhile; with `untilKey`
// also until a key waits. Returns the clock then.
int64_t RealTimeDevice::WaitFor(int64_t deadlineUs, bool untilKey) {
  Pump();
  for (;;) {
    int64_t now = host_.NowUs();
    if (untilKey && !keys_.empty()) return now;
    if (deadlineUs - now <= 0) return now;
    const int64_t frameDue = ShowFrame(now, deadlineUs - now - kFrameMarginUs);
    now = host_.NowUs();
    const int64_t left = deadlineUs - now;
    if (left <= 0) return now;
    int64_t rest = std::min(left, kFrameIntervalUs);
    if (frameDue > 0) rest = std::min(rest, frameDue);
    Rest(rest, false);
    Pump();
  }
}

int RealTimeDevice::ReadKey() {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
  Pump();
  for (;;) {
    if (!keys_.empty()) {
      const int code = keys_.front();
      keys_.pop_front();
      return code;
    }
    // Nothing left to do but wait: what the program drew is shown at once, whatever the frame
    // rate (a frame per wait for a key, never one per key that is waiting already).
    const int64_t now = host_.NowUs();
    ShowFrame(now, kNoBudget, true);
    Rest(shown_.Blinks() ? UntilBlinkChange(now) : kIdleRestUs, true);
    Pump();
  }
}

bool RealTimeDevice::KeyPressed() {
  pacing_.ForgetTime();
  const int64_t now = host_.NowUs();
  Service(now, kNoBudget);
  if (!keys_.empty()) {
    pacing_.EndPollStreak();
    return true;
  }
  // A loop that does nothing but poll the keyboard rests a millisecond per poll.
  if (pacing_.SpinLoop(now)) {
    Rest(kSpinRestUs, false);
    pacing_.Rested(host_.NowUs() - now);
    Pump();
  }
  return !keys_.empty();
}

void RealTimeDevice::Tone(int voice, int frequencyHz) {
  pacing_.ForgetTime();
  if (voice < 0 || voice >= kVoices) return;
  host_.Tone(voice, std::clamp(frequencyHz, 0, 20000));
}

void RealTimeDevice::Delay(int delayMs) {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
  WaitFor(host_.NowUs() + std::max(delayMs, 0) * int64_t{1000}, false);
}

TimeOfDay RealTimeDevice::GetTime() {
  pacing_.EndPollStreak();
  Service(host_.NowUs(), kNoBudget);
  return pacing_.ReadClock([this] {
    Rest(kSpinRestUs, false);
    Service(host_.NowUs(), kNoBudget);
  });
}

int64_t RealTimeDevice::ClockUs() {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
  Service(host_.NowUs(), kNoBudget);
  return host_.NowUs();
}

int64_t RealTimeDevice::WaitUntil(int64_t clockUs) {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
  return WaitFor(clockUs, true);
}

void RealTimeDevice::ShowNow() {
  ShowFrame(host_.NowUs(), kNoBudget, true);
}

}  // namespace chorvox
