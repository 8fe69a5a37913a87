/*
 * The plotting functions accept their arguments and draw nothing; PlotFrame returns a box built
 * from empty braces, whatever rectangle it is given.
 */
#include "prc/prc_plots.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
PlotFrameBox PlotFrame(ScreenRect) { return {}; }
void DrawPrcPlot(Platform&, Oscillator, int, ScreenRect) {}
void DrawPoincarePanel(Platform&, OscillatorPair, int, ScreenRect) {}
void DrawPoincarePlot(Platform&, const PoincareMap&, int, int, ScreenRect) {}
void DrawCobweb(Platform&, const PoincareMap&, const OscillatorPair&, int, ScreenRect) {}
void DrawCobwebStair(Platform&, int, int, int, PlotFrameBox) {}
}  // namespace chorvox
