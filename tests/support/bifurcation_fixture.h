// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of the bifurcation tests: a headless platform, panel-relative pixel access and
// hand-made animals.
#include <memory>
#include <string>

#include "model/oscillator.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "screens/bifurcation_display.h"

namespace chorvox::testing {

struct Screen {
  explicit Screen(const std::string& keys = "")
      : device(std::make_unique<HeadlessDevice>(ParseKeyScript(keys))),
        platform(std::make_unique<Platform>(*device)) {}
  Platform& p() { return *platform; }
  Surface& g() { return platform->gfx; }
  const Surface& g() const { return platform->gfx; }
  // Colour of a pixel given relative to a bifurcation panel's top-left corner.
  int At(int panel, int x, int y) const {
    const ScreenRect r = BifurcationPanel(panel);
    return platform->gfx.ScreenPixel(r.x1 + x, r.y1 + y);
  }
  void Set(int panel, int x, int y, int colour) {
    const ScreenRect r = BifurcationPanel(panel);
    platform->gfx.SetViewport(0, 0, 639, 479, true);
    platform->gfx.PutPixel(r.x1 + x, r.y1 + y, colour);
  }
  std::unique_ptr<HeadlessDevice> device;
  std::unique_ptr<Platform> platform;
};

// True when every pixel of the screen rectangle is the same in both surfaces.
inline bool SameArea(const Surface& a, const Surface& b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (a.ScreenPixel(x, y) != b.ScreenPixel(x, y)) return false;
    }
  }
  return true;
}

// An animal whose calls are delayed before the discontinuity and advanced after it.
inline AnimalRecord TestAnimal(char number, uint16_t cycleLength) {
  AnimalRecord a;
  a.number.assign(1, number);
  a.intensity.assign(2, '7');
  a.cycleLength = cycleLength;
  a.discontinuity = 0.55;
  a.prcBefore = {0.0, 0.35, -0.1, 0.0};
  a.prcAfter = {-0.6, 0.5, 0.0, 0.0};
  return a;
}

inline AnimalPair TestAnimals() {
  return {TestAnimal('1', 400), TestAnimal('2', 420)};
}

}  // namespace chorvox::testing
