// SPDX-License-Identifier: MIT
#pragma once
// The cursor over a finished bifurcation diagram: a vertical line through both panels that
// picks B's cycle-length factor, and the views (phase coupling map or Poincaré maps) shown on
// the right half of the screen for the picked factor.
#include <cstdint>

#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

enum class CursorMode { kErase, kCursor, kMark };

// What the right half shows for the chosen factor: the phase coupling map or the two
// Poincaré maps; C changes from one to the other.
enum class SelectionView { kCouplingMap, kPoincare };
inline SelectionView OtherView(SelectionView view) {
  return view == SelectionView::kCouplingMap ? SelectionView::kPoincare
                                             : SelectionView::kCouplingMap;
}

// Runs the cursor until Esc; graphics stay open.
void SelectWithCursor(Platform& p, AnimalPair animals, double minFactor, double maxFactor);
// Draws, erases or marks one cursor column (0..229 from the frame's left edge) in both
// panels; diagram points and frame pixels stay, keys waiting meanwhile are dropped.
void DrawDiagramCursor(Platform& p, uint16_t column, CursorMode mode);
void ShowCouplingMapFor(Platform& p, AnimalPair animals, double factor);
void ShowPoincareMapsFor(Platform& p, AnimalPair animals, double factor);
void EraseSelectionView(Platform& p, SelectionView view);
void ChangeDiagramLegend(Platform& p);

// The pair of a view: A and B named "A" and "B", B's cycle length A's times the factor
// (held to the 16-bit range), response tables built.
OscillatorPair SelectionPair(const AnimalPair& animals, double factor);

}  // namespace chorvox
