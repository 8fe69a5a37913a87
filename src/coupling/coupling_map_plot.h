#pragma once
// The phase coupling map plot and the read-outs of the phase-coupling-map screen.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "coupling/coupling_iteration.h"
#include "model/oscillator.h"
#include "model/selection_dialogs.h"
#include "platform/platform.h"

namespace chorvox {

struct ScreenRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A real pixel offset taken to the nearest integer (halves away from zero). Values that are
// not finite give 0 and huge ones are held to +-1e6, so no drawing ever converts NaN or
// infinity to an integer; the viewport clips whatever lands off the panel.
inline int PixelRound(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 1e6) v = 1e6;
  if (v < -1e6) v = -1e6;
  return static_cast<int>(Nearest(v));
}
// Pixels per unit: `extent` / `units`, 0 when there are no units to spread over.
inline double PixelScale(double extent, double units) {
  return units > 0 ? extent / units : 0.0;
}

void PlotCouplingMap(Platform& p, OscillatorPair pair, ScreenRect rect);
void PlotAttraction(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                    const LastReached& lastReached);
void PlotEntropy(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                 const EntropyTable& entropy);
void DrawPairTitle(Platform& p, const AnimalPair& animals, int x1, int y1, int x2, int y2,
                   int size);
void ShowAnimalValues(Platform& p, const OscillatorPair& pair, ScreenRect rect);

// The texts the read-out panels draw (code page 437).
// DrawPairTitle's line, e.g. "Tier 7(80dB) gegen Tier 12(75dB)".
std::string PairTitleText(const AnimalPair& animals);
// ShowAnimalValues' four lines of one oscillator (1 or 2).
std::array<std::string, 4> AnimalValueLines(const OscillatorPair& pair, int oscillator);
// ShowEquilibrium's three lines of one oscillator (1 or 2).
std::array<std::string, 3> EquilibriumLines(const OscillatorPair& pair, int oscillator, int16_t k,
                                            const EntropyTable& entropy);
void ShowEquilibrium(Platform& p, const OscillatorPair& pair, uint8_t oscillator, ScreenRect rect,
                     int16_t k, const EntropyTable& entropy);

}  // namespace chorvox
