// SPDX-License-Identifier: MIT
#include "frontends/web/web_host.h"

#include <emscripten.h>

namespace chorvox {
namespace {

// clang-format off
// The program pauses here: the page resumes it after `ms` milliseconds (0: as soon as the
// browser has handled what waits), or sooner at the next key.
EM_JS(void, chorvox_page_pause, (int ms), {
  Asyncify.handleSleep(function(wakeUp) { Module.chorvoxPage.pause(ms, wakeUp); });
});
EM_JS(void, chorvox_page_present, (const uint8_t* rgba, int width, int height), {
  Module.chorvoxPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, chorvox_page_tone, (int voice, int frequencyHz), {
  Module.chorvoxPage.tone(voice, frequencyHz);
});
EM_JS(void, chorvox_page_waiting, (int waiting), {
  Module.chorvoxPage.waiting(waiting !== 0);
});
EM_JS(void, chorvox_page_sound_switch, (int on), {
  Module.chorvoxPage.soundSwitch(on !== 0);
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

int64_t WebHost::NowUs() {
  return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

void WebHost::PushCodes(const std::vector<uint8_t>& codes) {
  keys_.insert(keys_.end(), codes.begin(), codes.end());
}

void WebHost::Pump(std::vector<uint8_t>& codes) {
  codes.insert(codes.end(), keys_.begin(), keys_.end());
  keys_.clear();
}

void WebHost::Wait(int64_t us, bool forKey) {
  if (forKey) chorvox_page_waiting(1);
  // The browser's timers count whole milliseconds and fire late rather than early: sleep
  // short of the end; what is left passes in turns of the browser's own work.
  chorvox_page_pause(us >= 2000 ? static_cast<int>(us / 1000) - 1 : 0);
  if (forKey) chorvox_page_waiting(0);
}

void WebHost::Present(const RgbImage& image, bool /*graphics*/) {
  RgbaOf(image, rgba_);
  chorvox_page_present(rgba_.data(), image.width, image.height);
}

void WebHost::Tone(int voice, int frequencyHz) {
  chorvox_page_tone(voice, frequencyHz);
}

void WebHost::SoundSwitched(bool on) {
  chorvox_page_sound_switch(on ? 1 : 0);
}

}  // namespace chorvox
