// SPDX-License-Identifier: MIT
#include "screens/readouts.h"

#include <algorithm>

namespace chorvox {
namespace {

// Composes and draws the text read-outs for the two animals: the pair title, their values and the
// equilibrium reached. Separate functions build the strings and the drawing functions only place
// them, so the wording can be had without a screen. Positions are spaced in fractions of the given
// rectangle, and the text is in code order: heading first, details below it in a smaller size.
std::string AnimalHeading(const AnimalRecord& a) {
  return "Tier " + a.number + " (" + a.intensity + " dB)";
}

}  // namespace

// The title is held to 40 characters, cut from the end, so a long first animal can push out the
// second. Animals 7 at 80 dB and 12 at 75 dB need 32. AnimalPair is indexed from 0 here, while
// OscillatorPair uses 1 and 2.
std::string PairTitleText(const AnimalPair& animals) {
  std::string text = "Tier " + animals[0].number + "(" + animals[0].intensity + "dB) gegen ";
  if (text.size() > 40) text.resize(40);
  text += "Tier " + animals[1].number + "(" + animals[1].intensity + "dB)";
  if (text.size() > 40) text.resize(40);
  return text;
}

void DrawPairTitle(Platform& p, const AnimalPair& animals, int x1, int y1, int x2, int y2,
                   int size) {
  Surface& g = p.gfx;
  // The coupling-map screen passes a rectangle one pixel wider than the screen: the surface
  // refuses it and the whole screen stays the viewport, which its animal values rely on.
  g.SetViewport(x1, y1, x2, y2, true);
  // The centre is half the extent, not a screen position, since coordinates count from the
  // viewport's corner.
  DrawLabel(p, PairTitleText(animals), PixelRound((x2 - x1) / 2.0), PixelRound((y2 - y1) / 2.0),
            font::kHorizontal, size);
}

std::array<std::string, 4> AnimalValueLines(const OscillatorPair& pair, int oscillator) {
  const Oscillator& o = pair[OscillatorIndex(oscillator)];
  const AnimalRecord& a = o.animal;
  auto coefficients = [](char name, const std::array<double, 4>& c) {
    std::string line;
    for (int i = 0; i < 4; ++i) {
      line += i == 0 ? "" : " ";
      line += name;
      line += static_cast<char>('0' + i);
      // The first coefficient has no blank after its equals sign, the others have one; each number
      // is formatted with width 7 and 4 decimals.
      line += i == 0 ? "=" : "= ";
      line += FormatReal(c[static_cast<size_t>(i)], 7, 4);
    }
    return line;
  };
  return {AnimalHeading(a) + ":",
          "Intr. Interv.: " + FormatInt(a.cycleLength) + "ms; Sprung: " +
              FormatReal(a.discontinuity, 4, 2) + "; Diskret: " + FormatInt(o.cycleSteps),
          coefficients('a', a.prcBefore), coefficients('b', a.prcAfter)};
}

void ShowAnimalValues(Platform& p, const OscillatorPair& pair, ScreenRect rect) {
  Surface& g = p.gfx;
  // Ten rows are shared by two blocks of four lines: at height 200, dy is 20 and the blocks sit 20
  // to 80 and 120 to 180 below rect.y1. No viewport is set here, so positions count from the one
  // in force.
  const int dy = PixelRound((rect.y2 - rect.y1) / 10.0);
  g.SetColor(colour::kWhite);
  for (int oscillator = 1; oscillator <= 2; ++oscillator) {
    const int base = rect.y1 + (oscillator == 1 ? 0 : 5 * dy);
    const std::array<std::string, 4> lines = AnimalValueLines(pair, oscillator);
    g.SetTextStyle(2, 0, 5);
    g.SetTextJustify(0, 1);
    g.OutTextXY(5, base + dy, lines[0]);
    g.SetTextStyle(2, 0, 4);
    g.OutTextXY(15, base + 2 * dy, lines[1]);
    g.OutTextXY(15, base + 3 * dy, lines[2]);
    g.OutTextXY(15, base + 4 * dy, lines[3]);
  }
}

std::array<std::string, 3> EquilibriumLines(const OscillatorPair& pair, int oscillator, int16_t k,
                                            const EntropyTable& entropy) {
  // The index is held inside 0 to kMaxIterations, so k = -1 reads entry 0, while the text below
  // prints k as passed.
  const size_t at = static_cast<size_t>(std::clamp<int>(k, 0, kMaxIterations));
  return {AnimalHeading(pair[OscillatorIndex(oscillator)].animal),
          "Gleichgewicht nach maximal " + FormatInt(k) + " Iterationen.",
          "Entropie im Gleichgewicht: H = " + FormatReal(entropy[at], 4, 2)};
}

void ShowEquilibrium(Platform& p, const OscillatorPair& pair, uint8_t oscillator, ScreenRect rect,
                     int16_t k, const EntropyTable& entropy) {
  Surface& g = p.gfx;
  UseRect(g, rect);
  // Three lines on quarter rows: a rectangle 100 high puts them at 25, 50 and 75 within its
  // viewport.
  const int q = PixelRound((rect.y2 - rect.y1) / 4.0);
  const int xc = PixelRound((rect.x2 - rect.x1) / 2.0);
  const std::array<std::string, 3> lines = EquilibriumLines(pair, oscillator, k, entropy);
  g.SetColor(colour::kWhite);
  g.SetTextStyle(2, 0, 5);
  g.SetTextJustify(1, 0);
  g.OutTextXY(xc, q, lines[0]);
  g.SetTextStyle(2, 0, 4);
  g.SetTextJustify(0, 1);
  g.OutTextXY(10, 2 * q, lines[1]);
  g.OutTextXY(10, 3 * q, lines[2]);
}

}  // namespace chorvox
