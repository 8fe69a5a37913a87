#pragma once
// The fixed parts of a bifurcation screen: blue screen with key and status strips, the two
// black diagram panels on the left, and each panel's frame, ticks, reference lines and names.
#include <cstdint>

#include "coupling/coupling_map_plot.h"
#include "platform/platform.h"

namespace chorvox {

// The plot area inside a panel, relative to the panel's viewport.
struct BifurcationFrameBox {
  uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class PanelKind { kPhase, kCycle };

// What one panel shows: the oscillator it names (1 A, 2 B) and its vertical axis.
struct PanelAxes {
  uint8_t oscillator = 1;
  PanelKind kind = PanelKind::kPhase;
};

// Panel 1 (top) and panel 2 (bottom), screen coordinates.
inline constexpr ScreenRect kBifurcationPanels[2] = {{30, 50, 350, 230}, {30, 250, 350, 430}};
inline ScreenRect BifurcationPanel(int panel) {
  return kBifurcationPanels[panel == 2 ? 1 : 0];
}

// (45, 25, 274, 154) for both panels.
BifurcationFrameBox BifurcationFrame(ScreenRect panel);
inline BifurcationFrameBox BifurcationFrame(int panel) {
  return BifurcationFrame(BifurcationPanel(panel));
}

void DrawBifurcationPanels(Platform& p);
void DrawBifurcationAxes(Platform& p, uint8_t oscillator, int panel, PanelKind kind,
                         double minFactor, double maxFactor);
// Leaves the viewport on panel 2 and the colour at panel 2's title colour.
void OpenBifurcationScreen(Platform& p, PanelAxes top, PanelAxes bottom, double minFactor,
                           double maxFactor);

}  // namespace chorvox
