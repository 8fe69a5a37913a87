// SPDX-License-Identifier: MIT
#pragma once
// The fixed parts of a bifurcation screen: blue screen with key and status strips, the two
// black diagram panels on the left, and each panel's frame, ticks, reference lines and names.
#include <cstdint>

#include "computations/sweep.h"
#include "platform/platform.h"
#include "screens/plot_kit.h"

namespace chorvox {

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

// The diagram frame in a panel's viewport: (45, 25, 274, 154) for both panels.
PlotBox BifurcationFrame(ScreenRect panel);
inline PlotBox BifurcationFrame(int panel) {
  return BifurcationFrame(BifurcationPanel(panel));
}

// xStep: pixels per sweep column across the diagram frame (0 for a one-column sweep).
double DiagramColumnStep(const SweepPlan& plan);

void DrawBifurcationPanels(Platform& p);
void DrawBifurcationAxes(Platform& p, uint8_t oscillator, int panel, PanelKind kind,
                         double minFactor, double maxFactor);
// Leaves the viewport on panel 2 and the colour at panel 2's title colour.
void OpenBifurcationScreen(Platform& p, PanelAxes top, PanelAxes bottom, double minFactor,
                           double maxFactor);

}  // namespace chorvox
