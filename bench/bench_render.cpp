// SPDX-License-Identifier: MIT
// Rendering the screens for the window and for PNG export, and the fill of a whole screen.
#include <benchmark/benchmark.h>

#include "platform/render.h"

namespace chorvox {
namespace {

void TextPageToRgbScale2(benchmark::State& state) {
  TextPage page;
  // The foreground steps through 16 values and the background through 7; as 16 and 7 share no
  // factor, 112 characters pass before a colour pair repeats. The codes run from 32 to 231 and
  // start again at i = 200, so none falls below 32.
  for (int i = 0; i < 2000; ++i) {
    page.SetTextColor(i % 16);
    page.SetTextBackground(i % 7);
    page.WriteChar(static_cast<uint8_t>(32 + i % 200));
  }
  RgbImage image;
  for (auto _ : state) {
    RenderTextPage(page, 2, true, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(TextPageToRgbScale2)->Unit(benchmark::kMicrosecond);

void SurfaceToRgbScale2(benchmark::State& state) {
  Surface s;
  s.Open();
  for (int k = 0; k < 200; ++k) {
    s.SetColor(k % 16);
    // The left ends move down by 2 and the right ends up by 1, from (0,0)-(639,479) at k = 0 to
    // (0,398)-(639,280) at k = 199, so the slopes vary and many lines cross.
    s.Line(0, k * 2, 639, 479 - k);
  }
  RgbImage image;
  for (auto _ : state) {
    RenderSurface(s, 2, true, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(SurfaceToRgbScale2)->Unit(benchmark::kMicrosecond);

void WholeScreenFloodFill(benchmark::State& state) {
  Surface s;
  s.Open();
  int colour = 1;
  for (auto _ : state) {
    s.SetFillStyle(1, colour);
    s.FloodFill(320, 240, 15);
    // Runs 1 to 14 and back to 1, so each pass fills with another colour than the pass before and
    // never with the 15 handed to FloodFill.
    colour = colour % 14 + 1;
    benchmark::DoNotOptimize(s.Pixels().data());
  }
}
BENCHMARK(WholeScreenFloodFill)->Unit(benchmark::kMicrosecond);

// A fill around many obstacles: the blue screen around the panels of a diagram.
void FloodFillAroundFrames(benchmark::State& state) {
  Surface s;
  s.Open();
  // Neighbouring frames leave four free columns between them, such as x = 21 to 24 after the
  // first; the fill starts at (1,1), outside them all.
  for (int k = 0; k < 40; ++k) s.Rectangle(10 + k * 15, 30 + k * 10, 20 + k * 15, 400 - k * 5);
  int colour = 1;
  for (auto _ : state) {
    s.SetFillStyle(1, colour);
    s.FloodFill(1, 1, 15);
    colour = colour % 14 + 1;
    benchmark::DoNotOptimize(s.Pixels().data());
  }
}
BENCHMARK(FloodFillAroundFrames)->Unit(benchmark::kMicrosecond);

void LabelsInTheSmallFont(benchmark::State& state) {
  Surface s;
  s.Open();
  s.SetTextStyle(2, 0, 5);
  s.SetTextJustify(1, 1);
  for (auto _ : state) {
    s.OutTextXY(320, 240, "Tier 12 (65 dB): Gleichgewicht nach maximal 50 Iterationen.");
    benchmark::DoNotOptimize(s.Pixels().data());
  }
}
BENCHMARK(LabelsInTheSmallFont)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace chorvox

BENCHMARK_MAIN();
