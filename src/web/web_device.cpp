#include "web/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {
namespace {

constexpr int64_t kFrameIntervalUs = 16667;  // at most 60 frames a second
constexpr int64_t kPauseIntervalUs = 16000;  // busy code hands back control this often
constexpr int64_t kBlinkHalfPeriodUs = 250000;
// A streak of key polls longer than this, at less than kSpinPollUs a poll: a spin loop.
constexpr int64_t kSpinStreakUs = 50000;
constexpr int64_t kSpinPollUs = 5;

int64_t NowUs() {
  return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

// clang-format off
// The program pauses here: the page resumes it after `ms` milliseconds (0: as soon as the
// browser has handled what waits), or at the next key when `untilKey` is set.
EM_JS(void, chorvox_page_pause, (int ms, int untilKey), {
  Asyncify.handleSleep(function(wakeUp) { Module.chorvoxPage.pause(ms, untilKey !== 0, wakeUp); });
});
EM_JS(void, chorvox_page_present, (const uint8_t* rgba, int width, int height), {
  Module.chorvoxPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, chorvox_page_tone, (int frequencyHz), {
  Module.chorvoxPage.tone(frequencyHz);
});
EM_JS(void, chorvox_page_waiting, (int waiting), {
  Module.chorvoxPage.waiting(waiting !== 0);
});
// clang-format on

}  // namespace

void WebDevice::PushCodes(const std::vector<uint8_t>& codes) {
  keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void WebDevice::Pause(int ms, bool untilKey) {
  chorvox_page_pause(ms, untilKey ? 1 : 0);
  lastPauseUs_ = NowUs();
}

bool WebDevice::ScreenBlinks() const {
  return shownValid_ && shownHasBlink_;
}

// Draws the active screen on the canvas if it changed and the frame rate allows (`now`: at
// once, before the program waits).
void WebDevice::ShowFrame(bool now) {
  if (text_ == nullptr || graphics_ == nullptr) return;
  const int64_t t = NowUs();
  if (!now && t - lastFrameUs_ < kFrameIntervalUs) return;
  lastFrameUs_ = t;
  const bool isGraphics = graphics_->IsOpen();
  const bool blink = (t / kBlinkHalfPeriodUs) % 2 == 0;
  const uint8_t* screen = isGraphics ? graphics_->Pixels().data() : text_->Page().data();
  const size_t bytes = isGraphics ? graphics_->Pixels().size() : text_->Page().size();
  const bool same = shownValid_ && isGraphics == shownGraphics_ &&
                    (blink == shownBlink_ || !shownHasBlink_) && shownScreen_.size() == bytes &&
                    std::equal(screen, screen + bytes, shownScreen_.begin());
  if (same) return;
  shownScreen_.assign(screen, screen + bytes);
  if (isGraphics) {
    RenderSurface(*graphics_, 1, blink, image_);
    shownHasBlink_ = std::any_of(shownScreen_.begin(), shownScreen_.end(),
                                 [](uint8_t v) { return (v & Surface::kBlinkBit) != 0; });
  } else {
    RenderTextPage(*text_, 1, blink, image_);
    shownHasBlink_ = false;
    for (int i = 1; i < TextPage::kColumns * TextPage::kRows * 2; i += 2) {
      if (shownScreen_[static_cast<size_t>(i)] & 0x80) shownHasBlink_ = true;
    }
  }
  shownValid_ = true;
  shownGraphics_ = isGraphics;
  shownBlink_ = blink;
  const size_t pixels = static_cast<size_t>(image_.width) * image_.height;
  rgba_.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba_[i * 4] = image_.rgb[i * 3];
    rgba_[i * 4 + 1] = image_.rgb[i * 3 + 1];
    rgba_[i * 4 + 2] = image_.rgb[i * 3 + 2];
    rgba_[i * 4 + 3] = 255;
  }
  chorvox_page_present(rgba_.data(), image_.width, image_.height);
}

// Busy code (a sweep, the simulation) hands control to the browser about once a frame.
void WebDevice::Service() {
  if (NowUs() - lastPauseUs_ < kPauseIntervalUs) return;
  ShowFrame(false);
  Pause(0, false);
}

int WebDevice::ReadKey() {
  EndPollStreak();
  ForgetTime();
  for (;;) {
    if (!keys_.empty()) {
      const int code = keys_.front();
      keys_.pop_front();
      return code;
    }
    ShowFrame(true);
    const int64_t untilBlinkUs = kBlinkHalfPeriodUs - NowUs() % kBlinkHalfPeriodUs;
    chorvox_page_waiting(1);
    Pause(ScreenBlinks() ? static_cast<int>(untilBlinkUs / 1000) + 1 : 1000, true);
    chorvox_page_waiting(0);
  }
}

bool WebDevice::KeyPressed() {
  ForgetTime();
  Service();
  if (!keys_.empty()) {
    EndPollStreak();
    return true;
  }
  // A loop that does nothing but poll the keyboard rests a millisecond now and then; work
  // that polls between steps is never slowed: its streaks are short or its polls far apart.
  const int64_t now = NowUs();
  if (streakPolls_++ == 0) streakStartUs_ = now;
  const int64_t busyUs = now - streakStartUs_ - streakSleptUs_;
  if (now - streakStartUs_ > kSpinStreakUs && busyUs < streakPolls_ * kSpinPollUs) {
    ShowFrame(false);
    Pause(1, true);
    streakSleptUs_ += NowUs() - now;
  }
  return !keys_.empty();
}

void WebDevice::Sound(int frequencyHz) {
  ForgetTime();
  chorvox_page_tone(std::clamp(frequencyHz, 0, 20000));
}

void WebDevice::NoSound() {
  ForgetTime();
  chorvox_page_tone(0);
}

void WebDevice::Delay(int delayMs) {
  EndPollStreak();
  ForgetTime();
  const int64_t deadline = NowUs() + std::max(delayMs, 0) * int64_t{1000};
  ShowFrame(false);
  for (;;) {
    const int64_t left = deadline - NowUs();
    if (left <= 0) break;
    // The browser's timers count whole milliseconds and fire late rather than early: sleep
    // short of the deadline, then yield until it has come.
    Pause(left > 2000 ? static_cast<int>(left / 1000) - 1 : 0, false);
  }
}

TimeOfDay WebDevice::GetTime() {
  EndPollStreak();
  Service();
  TimeOfDay tod = SystemTimeOfDay();
  if (tod == lastTime_) {
    // Read after read with nothing between: the caller waits for the clock to move on.
    Pause(1, false);
    tod = SystemTimeOfDay();
  }
  lastTime_ = tod;
  return tod;
}

}  // namespace chorvox
