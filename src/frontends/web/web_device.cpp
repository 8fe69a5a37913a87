// SPDX-License-Identifier: MIT
#include "frontends/web/web_device.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {
namespace {

constexpr int64_t kFrameIntervalUs = 16667;  // at most 60 frames a second
constexpr int64_t kPauseIntervalUs = 16000;  // busy code hands back control this often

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

void RgbaOf(const RgbImage& image, std::vector<uint8_t>& rgba) {
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba[i * 4] = image.rgb[i * 3];
    rgba[i * 4 + 1] = image.rgb[i * 3 + 1];
    rgba[i * 4 + 2] = image.rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
}

void WebDevice::PushCodes(const std::vector<uint8_t>& codes) {
  keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void WebDevice::Pause(int ms, bool untilKey) {
  chorvox_page_pause(ms, untilKey ? 1 : 0);
  lastPauseUs_ = NowUs();
}

// Draws the active screen on the canvas if it changed and the frame rate allows (`now`: at
// once, before the program waits).
void WebDevice::ShowFrame(bool now) {
  if (text_ == nullptr || graphics_ == nullptr) return;
  const int64_t t = NowUs();
  if (!now && t - lastFrameUs_ < kFrameIntervalUs) return;
  lastFrameUs_ = t;
  const bool blink = BlinkOn(t);
  if (shown_.Same(*text_, *graphics_, blink)) return;
  if (graphics_->IsOpen()) {
    RenderSurface(*graphics_, 1, blink, image_);
  } else {
    RenderTextPage(*text_, 1, blink, image_);
  }
  shown_.Record(*text_, *graphics_, blink);
  RgbaOf(image_, rgba_);
  chorvox_page_present(rgba_.data(), image_.width, image_.height);
}

// Busy code (a sweep, the simulation) hands control to the browser about once a frame.
void WebDevice::Service() {
  if (NowUs() - lastPauseUs_ < kPauseIntervalUs) return;
  ShowFrame(false);
  Pause(0, false);
}

int WebDevice::ReadKey() {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
  for (;;) {
    if (!keys_.empty()) {
      const int code = keys_.front();
      keys_.pop_front();
      return code;
    }
    ShowFrame(true);
    const int64_t untilBlinkUs = UntilBlinkChange(NowUs());
    chorvox_page_waiting(1);
    Pause(shown_.Blinks() ? static_cast<int>(untilBlinkUs / 1000) + 1 : 1000, true);
    chorvox_page_waiting(0);
  }
}

bool WebDevice::KeyPressed() {
  pacing_.ForgetTime();
  Service();
  if (!keys_.empty()) {
    pacing_.EndPollStreak();
    return true;
  }
  // A loop that does nothing but poll the keyboard rests a millisecond now and then.
  const int64_t now = NowUs();
  if (pacing_.SpinLoop(now)) {
    ShowFrame(false);
    Pause(1, true);
    pacing_.Rested(NowUs() - now);
  }
  return !keys_.empty();
}

void WebDevice::Sound(int frequencyHz) {
  pacing_.ForgetTime();
  chorvox_page_tone(std::clamp(frequencyHz, 0, 20000));
}

void WebDevice::NoSound() {
  pacing_.ForgetTime();
  chorvox_page_tone(0);
}

void WebDevice::Delay(int delayMs) {
  pacing_.EndPollStreak();
  pacing_.ForgetTime();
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
  pacing_.EndPollStreak();
  Service();
  return pacing_.ReadClock([this] { Pause(1, false); });
}

}  // namespace chorvox
