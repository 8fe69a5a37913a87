// SPDX-License-Identifier: MIT
#include "screens/coupling_map_screen.h"

#include "computations/coupling_iteration.h"
#include "screens/attraction_entropy.h"
#include "screens/coupling_map_plot.h"
#include "screens/plot_kit.h"
#include "screens/readouts.h"

namespace chorvox {

// Lays out one 640 by 480 screen and fills it: ruled areas first, then the title, the animal
// values and the coupling map, and last, for each oscillator in turn, an iteration followed by its
// two plots and its text. The rules stand at fixed coordinates that match the rectangles passed to
// the plots, so moving an area means changing both. Graphics must be open before the frame is
// drawn; the drawing function opens them itself, and the show function adds the wait for Esc.
void DrawCouplingMapFrame(Platform& p) {
  Surface& g = p.gfx;
  g.MoveTo(0, 0);
  g.ClearDevice();
  g.SetBackgroundColor(colour::kBlack);
  g.SetColor(colour::kWhite);

  // Thick: the screen border, the title rule and the borders between the areas.
  g.SetLineStyle(line::kSolid, 0, line::kThick);
  g.MoveTo(0, 0);
  g.LineTo(639, 0);
  g.LineTo(639, 479);
  g.LineTo(0, 479);
  g.LineTo(0, 0);
  g.MoveTo(0, 50);
  g.LineTo(639, 50);
  g.Line(0, 350, 300, 350);
  g.Line(300, 50, 300, 479);
  g.Line(300, 265, 639, 265);

  // Dashed: between the attraction and the entropy plots.
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  g.Line(470, 50, 470, 220);
  g.Line(470, 265, 470, 435);

  // Thin: above the equilibrium texts.
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Line(300, 220, 639, 220);
  g.Line(300, 435, 639, 435);
}

void DrawCouplingMapScreen(Platform& p, const OscillatorPair& pair) {
  OpenGraphics(p);
  DrawCouplingMapFrame(p);
  const AnimalPair animals{pair[1].animal, pair[2].animal};
  DrawPairTitle(p, animals, 0, 0, 640, 50, 8);
  ShowAnimalValues(p, pair, ScreenRect{0, 350, 300, 479});
  PlotCouplingMap(p, pair, ScreenRect{0, 50, 300, 350});

  // Both oscillators share the result arrays; B's iteration overwrites A's.
  LastReached lastReached{};
  EntropyTable entropy{};
  int16_t iterationsToEquilibrium = 0;
  // The order within a pass is fixed: the iteration fills the arrays and the iteration count, and
  // the three drawing calls read them before the next pass replaces them.
  for (uint8_t oscillator = 1; oscillator <= 2; ++oscillator) {
    IterateCouplingMap(pair, oscillator, lastReached, entropy, iterationsToEquilibrium);
    PlotAttraction(p, pair, oscillator, iterationsToEquilibrium, lastReached);
    PlotEntropy(p, pair, oscillator, iterationsToEquilibrium, entropy);
    const ScreenRect text =
        oscillator == 1 ? ScreenRect{300, 220, 639, 265} : ScreenRect{300, 435, 639, 479};
    ShowEquilibrium(p, pair, oscillator, text, iterationsToEquilibrium, entropy);
  }
}

void ShowCouplingMapScreen(Platform& p, OscillatorPair pair) {
  DrawCouplingMapScreen(p, pair);
  while (p.device.ReadKey() != key::kEsc) {
  }
}

}  // namespace chorvox
