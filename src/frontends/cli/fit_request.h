// SPDX-License-Identifier: MIT
#pragma once
// The options of `chorvox animals fit` and what the command tells about a fit: checked in the
// command's order with its messages. The Python module's fit takes the same path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"
#include "model/oscillator.h"

namespace chorvox::cli {

// The options as given.
struct FitOptionTexts {
  std::string number, intensity, cycle, discontinuity = "auto", order = "auto";
  std::string bootstrap, seed = "1", exclude;
  bool strict = false, keepOutliers = false;
  std::string format = "csv";
  bool plot = false;  // a picture is asked for: like JSON, it shows the uncertainty
};

// What the command will do, every option checked.
struct FitRequest {
  AnimalRecord animal;  // number and intensity
  FitOptions options;
  PlaybackReading reading;
  long long cycleMs = 0;  // 0: from the table
  bool json = false;
};

// UsageError for an option out of its range.
FitRequest CheckFitOptions(const FitOptionTexts& texts);

// What the user should know about the rows and the fit, one line each: each starts with
// `where` (the table's name and ": ", or nothing) and names points by their `labels` in
// `unit`s ("lines 7, 12", "row 5"); `free` is the table's unperturbed cycles, if any.
std::vector<std::string> FitWarnings(const ResponseFit& fit, const FitRequest& request,
                                     const std::optional<FreeCycleSpread>& free,
                                     const std::vector<int>& labels, std::string_view unit,
                                     const std::string& where);

}  // namespace chorvox::cli
