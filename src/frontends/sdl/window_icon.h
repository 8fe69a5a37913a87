// SPDX-License-Identifier: MIT
#pragma once
// The application icon for the window, as the build draws it (tools/icongen.cpp) and turns
// its PNG into a source file (tools/iconembed.cpp): RGBA pixels, row by row from the top.
#include <cstdint>

namespace chorvox {

extern const int kWindowIconSize;
extern const uint8_t kWindowIconRgba[];

}  // namespace chorvox
