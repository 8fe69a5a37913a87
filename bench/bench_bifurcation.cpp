// SPDX-License-Identifier: MIT
// A whole bifurcation screen of 1000 columns rendered on the headless device: the sweep with
// its tables and iterations, the drawing, and the cursor at its start column; the same with its
// drawing calls recorded, and the finished screen as a PNG image against SVG and PDF figures.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "platform/drawing_record.h"
#include "platform/headless_device.h"
#include "png/png_file.h"
#include "screens/bifurcation_runs.h"
#include "vector/vector_figure.h"

namespace {

// The response curves of two shipped animals (data/animals.csv), written out here so the
// benchmark needs no file.
chorvox::AnimalRecord Animal(char number, char intensity, uint16_t cycleLength,
                             double discontinuity, std::array<double, 4> a,
                             std::array<double, 4> b) {
  chorvox::AnimalRecord r;
  r.number.assign(1, number);
  r.intensity.assign(1, intensity);
  r.intensity.push_back('0');
  r.cycleLength = cycleLength;
  r.discontinuity = discontinuity;
  r.prcBefore = a;
  r.prcAfter = b;
  return r;
}

chorvox::AnimalPair Animals() {
  return {Animal('1', '7', 2540, 0.3448, {0.021, 0.1234, 0.195, -0.1261},
                 {-0.1493, 0.1493, -0.0161, -0.0022}),
          Animal('2', '6', 4000, 0.7432, {0.0178, 0.1621, 0.0796, -0.0074},
                 {-0.5322, 0.5322, -0.0007, -0.0115})};
}

chorvox::BifurcationRenderOptions Options(chorvox::SweepKind kind) {
  chorvox::BifurcationRenderOptions options;
  options.kind = kind;
  options.minFactor = 0.3;
  options.maxFactor = 2.0;
  options.steps = 1000;
  return options;
}

void BM_BifurcationScreen(benchmark::State& state) {
  const chorvox::AnimalPair animals = Animals();
  const auto options = Options(static_cast<chorvox::SweepKind>(state.range(0)));
  chorvox::HeadlessDevice device;
  auto platform = std::make_unique<chorvox::Platform>(device);
  for (auto _ : state) {
    chorvox::RenderBifurcationScreen(*platform, animals, options);
    benchmark::DoNotOptimize(platform->gfx.Pixels().data());
  }
}
BENCHMARK(BM_BifurcationScreen)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The phase diagram drawn with its calls recorded, as for a figure.
void BM_BifurcationScreenRecorded(benchmark::State& state) {
  const chorvox::AnimalPair animals = Animals();
  const auto options = Options(chorvox::SweepKind::kPhase);
  chorvox::HeadlessDevice device;
  auto platform = std::make_unique<chorvox::Platform>(device);
  for (auto _ : state) {
    chorvox::DrawingRecord record;
    platform->gfx.StartRecording(record);
    chorvox::RenderBifurcationScreen(*platform, animals, options);
    platform->gfx.StopRecording();
    benchmark::DoNotOptimize(platform->gfx.Pixels().data());
  }
}
BENCHMARK(BM_BifurcationScreenRecorded)->Unit(benchmark::kMillisecond);

// The finished phase diagram as a file: 0 PNG, 1 SVG, 2 PDF.
void BM_FinishedBifurcationAs(benchmark::State& state) {
  chorvox::HeadlessDevice device;
  auto platform = std::make_unique<chorvox::Platform>(device);
  chorvox::DrawingRecord record;
  platform->gfx.StartRecording(record);
  chorvox::RenderBifurcationScreen(*platform, Animals(), Options(chorvox::SweepKind::kPhase));
  platform->gfx.StopRecording();
  chorvox::VectorFigureOptions figure;
  figure.format = state.range(0) == 2 ? chorvox::VectorFormat::kPdf : chorvox::VectorFormat::kSvg;
  size_t bytes = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      chorvox::RgbImage image;
      chorvox::RenderSurface(platform->gfx, 1, true, image);
      bytes = chorvox::EncodePng(image, "bench").size();
    } else {
      bytes = chorvox::VectorFigure(record, figure).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FinishedBifurcationAs)
    ->ArgName("png0svg1pdf2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
