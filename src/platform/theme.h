// SPDX-License-Identifier: MIT
#pragma once
// The colours a figure of the graphics screen is shown in. The screen theme is the
// program's own palette; the print theme puts the drawing on white paper. A colour of the
// screen serves two ends, so the print theme maps it by what was drawn with it: clearing and
// filling paint paper (black and blue become white, the light strips stay light), lines,
// points and text are ink (white becomes black, the oscillators blue and orange). Lines and
// points in black erase on the screen's black and stay paper.
#include <optional>
#include <string_view>

#include "platform/drawing_record.h"
#include "platform/render.h"

namespace chorvox {

enum class Theme { kScreen, kPrint };
enum class ColourRole { kPaper, kInk };

// "screen" or "print"; nothing for any other name.
std::optional<Theme> ThemeNamed(std::string_view name);

ColourRole RoleOf(const DrawOp& op);
// The colour (0..15, a blink bit ignored) in a theme and role; the screen theme is the
// palette whatever the role.
const Rgb& ThemeColour(Theme theme, int colour, ColourRole role);

// The recorded graphics screen in a theme, 640 x 480 pixels times `scale`, the blinking
// colours in their on phase. With the screen theme the image is RenderSurface's.
void RenderRecordedSurface(const Surface& surface, DrawingRecord& record, Theme theme, int scale,
                           RgbImage& out);

}  // namespace chorvox
