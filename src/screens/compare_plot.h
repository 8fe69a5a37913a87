// SPDX-License-Identifier: MIT
#pragma once
// The picture of a recorded duet against the model: the distribution of each animal's call
// phases in the other's cycle, recorded and predicted, their mean phases and the verdict.
#include <array>
#include <string>

#include "computations/circular_stats.h"
#include "platform/platform.h"

namespace chorvox {

struct PhasePanel {
  std::string title;  // code page 437
  PhaseSummary recording, model;
};

struct ComparePlotData {
  std::string title;  // code page 437
  std::array<PhasePanel, 2> panels;
  std::string verdict;  // code page 437
};

// Opens the graphics screen and draws the whole picture.
void DrawComparePlotScreen(Platform& p, const ComparePlotData& data);

}  // namespace chorvox
