// SPDX-License-Identifier: MIT
#pragma once
// The desktop window: one SDL window showing the active screen, the keyboard translated to
// PC key codes, a square-wave tone generator and the system clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/keys.h"
#include "platform/render.h"

namespace chorvox {

// No display: SDL's video could not start or no window could be created.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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

class SdlDevice : public Device {
 public:
  // Opens the window and, when possible, the audio device (else the tone generator is
  // silent). Throws DisplayUnavailable without a display.
  SdlDevice();
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  // All of these keep the window responsive; closing the window throws ProgramExit{0}.
  int ReadKey() override;
  bool KeyPressed() override;
  void Sound(int frequencyHz) override;
  void NoSound() override;
  void Delay(int delayMs) override;
  TimeOfDay GetTime() override;

  bool HasAudio() const;
  bool IsFullScreen() const;

  // Test hook: called after every frame shown, with the image of the screen as it was
  // rendered (text at 640 x 400 times the scale, graphics at 640 x 480) and whether it
  // was the graphics screen. Applies to devices created afterwards as well.
  using FrameObserver = std::function<void(const RgbImage& image, bool graphics)>;
  static void SetFrameObserverForTesting(FrameObserver observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace chorvox
