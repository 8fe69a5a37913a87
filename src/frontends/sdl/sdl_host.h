// SPDX-License-Identifier: MIT
#pragma once
// The desktop window as a real-time host: one SDL window showing the frames it is given, the
// keyboard translated to PC key codes, a two-voice square-wave tone generator and SDL's
// clock. The program loads it as a module (sdl_module.cpp) when a window opens.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/window_host.h"

namespace chorvox {

// Where the 640 x 480 screen area lies in a window's drawable area: a whole multiple of
// 640 x 480, centred; scaled down (keeping 4:3) only when the window is smaller than that.
struct ScreenPlacement {
  int x = 0, y = 0, width = 640, height = 480;
  int scale = 1;  // the whole factor; 1 also when scaled down
};
ScreenPlacement PlaceScreen(int drawableWidth, int drawableHeight);

// The keys the window keeps for itself.
enum class WindowKey { kNone, kToggleFullScreen, kScreenshot };
WindowKey WindowKeyFor(int32_t sdlKey, uint16_t sdlMod);
// The codes a key press gives the program (empty: none, or the key types a character and
// arrives as text); an extended key gives 0 and its scan code.
std::vector<uint8_t> KeyCodesFor(int32_t sdlKey, uint16_t sdlMod);
// Typed text: TextCodesFor of platform/keys.h.

class SdlHost : public WindowHost {
 public:
  // Opens the window with its icon and, when possible, the audio device (else the tones are
  // silent, said once on standard error). Throws DisplayUnavailable without a display.
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  int64_t NowUs() override;
  void Pump(std::vector<uint8_t>& codes) override;
  void Wait(int64_t us, bool forKey) override;
  void Present(const RgbImage& image, bool graphics) override;
  int TextScale() override;
  void Tone(int voice, int frequencyHz) override;
  bool Closed() override;
  void SetScreens(const TextPage* text, const Surface* graphics) override;
  // In a message box: the program may have been started from the desktop's menu.
  void ShowFatalError(const std::string& line) override;

  bool HasAudio() const;
  bool IsFullScreen() const;
  bool HasIcon() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace chorvox
