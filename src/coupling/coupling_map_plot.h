#pragma once
// The phase coupling map plot and the read-outs of the phase-coupling-map screen.
#include <cstdint>

#include "coupling/coupling_iteration.h"
#include "model/oscillator.h"
#include "model/selection_dialogs.h"
#include "platform/platform.h"

namespace chorvox {

struct ScreenRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

void PlotCouplingMap(Platform& p, OscillatorPair pair, ScreenRect rect);
void PlotAttraction(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                    const LastReached& lastReached);
void PlotEntropy(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                 const EntropyTable& entropy);
void DrawPairTitle(Platform& p, const AnimalPair& animals, int x1, int y1, int x2, int y2,
                   int size);
void ShowAnimalValues(Platform& p, const OscillatorPair& pair, ScreenRect rect);
void ShowEquilibrium(Platform& p, const OscillatorPair& pair, uint8_t oscillator, ScreenRect rect,
                     int16_t k, const EntropyTable& entropy);

}  // namespace chorvox
