// SPDX-License-Identifier: MIT
#pragma once
// What every screen and dialog receives: the text page, the graphics surface and the device.
#include "platform/device.h"
#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {

struct Platform {
  explicit Platform(Device& d) : device(d) { device.Attach(&text, &gfx); }
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  TextPage text;
  Surface gfx;
  Device& device;
};

}  // namespace chorvox
