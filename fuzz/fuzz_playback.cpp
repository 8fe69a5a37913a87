// SPDX-License-Identifier: MIT
// Arbitrary bytes as a playback table: read in either form, fitted with the discontinuity
// found and given (a few resamples for the band), and every fit that succeeds drawn as the
// picture of `animals fit --plot`.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"
#include "model/csv.h"
#include "model/oscillator.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "screens/fit_plot.h"

namespace {

using namespace chorvox;

void Draw(const PlaybackData& data, const ResponseFit& fit) {
  FitPlotData plot;
  plot.points = data.points;
  plot.lines = data.lines;
  plot.fit = fit;
  plot.file = "fuzz.csv";
  AnimalRecord identity;
  identity.number = std::string("1");
  identity.cycleLength = 1000;
  plot.animal = FittedAnimal(fit, identity);
  HeadlessDevice device;
  Platform p(device);
  DrawFitPlotScreen(p, plot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  PlaybackTable table;
  try {
    table = ParsePlaybackTable(text, "fuzz.csv");
  } catch (const CsvError&) {
    return 0;
  } catch (const PlaybackTableError&) {
    return 0;
  }
  const double cycleMs = MedianFreeCycleMs(table).value_or(1000.0);
  PlaybackData data;
  try {
    data = PlaybackPoints(table, cycleMs > 0 ? cycleMs : 1000.0, "fuzz.csv");
  } catch (const PlaybackTableError&) {
    return 0;
  }
  const double given = size > 0 ? bytes[0] / 255.0 : 0.5;
  for (const bool chosen : {true, false}) {
    try {
      FitOptions options;
      if (!chosen) options.discontinuity = given;
      options.bootstrap = 4;
      options.jobs = 1;
      Draw(data, FitResponse(data.points, options));
    } catch (const std::invalid_argument&) {
      // FitError among them: the command's refusals.
    }
  }
  return 0;
}
