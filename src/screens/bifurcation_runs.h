// SPDX-License-Identifier: MIT
#pragma once
// The bifurcation screens: sweep, draw column by column, then the diagram cursor.
#include <cstdint>

#include "computations/sweep.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "screens/diagram_cursor.h"

namespace chorvox {

void RunPhaseBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps);
void RunCycleBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps);
void RunOscillatorBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                              uint16_t steps, uint8_t oscillator);

// What `chorvox render` shows of a bifurcation screen: the finished sweep, the cursor at a
// column (-1: the start column), marked and its view shown when `select` is set.
struct BifurcationRenderOptions {
  SweepKind kind = SweepKind::kPhase;
  double minFactor = 0.5, maxFactor = 1.5;
  uint16_t steps = 200;
  int cursor = -1;
  bool select = false;
  SelectionView view = SelectionView::kCouplingMap;
};
void RenderBifurcationScreen(Platform& p, const AnimalPair& animals,
                             const BifurcationRenderOptions& options);

}  // namespace chorvox
