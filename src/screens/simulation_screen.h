// SPDX-License-Identifier: MIT
#pragma once
// The simulation screen: key bar, animal window with the two figures and the coupling wall,
// and the call recorder.
#include "computations/sim_engine.h"
#include "platform/platform.h"

namespace chorvox {

// Row height, usable width and the two tracks of the call recorder.
struct RecorderGeometry {
  int rowH = 0;
  int usableW = 0;
  std::array<int, 2> trackY{};  // [0] = A, [1] = B, within a row
};
RecorderGeometry MakeRecorderGeometry(const SimLayout& layout);

void BuildSimulationScreen(Platform& p, const SimLayout& layout, const SimAnimals& animals);
void DrawKeyLegend(Platform& p);
void DrawAnimal(Platform& p, int x, int y, int colour, bool facingLeft);
void ShowCallIndicator(Platform& p, const SimAnimal& animal, const SimLayout& layout, bool calling);
void DrawCouplingWall(Platform& p, const SimLayout& layout, bool couplingOn);
void ClearCallRecorder(Platform& p, const SimLayout& layout);
void RecordCall(Platform& p, int colour, SimLayout& layout, int which);
void RecordCouplingSwitch(Platform& p, SimLayout& layout, bool couplingOn);

}  // namespace chorvox
