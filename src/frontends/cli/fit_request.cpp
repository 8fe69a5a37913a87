// SPDX-License-Identifier: MIT
#include "frontends/cli/fit_request.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include "frontends/cli/args.h"

namespace chorvox::cli {
namespace {

// Turns the option texts of a fit into a checked request, and later turns the fit's result into
// warning lines. CheckFitOptions runs before the fit and throws at the first bad option.
// FitWarnings runs after it and needs the same request again, because it compares the given cycle
// and the number of resamples with what the fit found. Both are free of output: the caller gets a
// request or a list of strings.
constexpr long long kMostResamples = 10000;
// The resamples of a fit whose uncertainty is asked for (JSON or a picture).
constexpr int kDefaultResamples = 200;
// A --cycle this far (a fraction) from the measured free cycle is probably a mistake.
constexpr double kCycleWarning = 0.02;
// Lists of lines stop after this many.
constexpr size_t kMostLinesListed = 20;

// "3,7,12": physical lines of the table, the header being line 1 when nothing precedes it.
std::set<int> LinesOption(const std::string& text) {
  std::set<int> lines;
  if (text.empty()) return lines;
  size_t from = 0;
  // The bound is <= so that an empty piece after a trailing comma is still checked. For "7,12" the
  // first round takes "7" and moves from to 2; the second finds no comma, takes "12" and moves
  // from to 5, past the size of 4, which ends the loop.
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    long long line = 0;
    // The upper bound of 2^30 keeps the cast to int below in range; a line given twice is held
    // once by the set.
    if (!ParseWholeNumber(text.substr(from, comma - from), line) || line < 1 || line > 1 << 30) {
      throw UsageError("--exclude: " + Quoted(text) +
                       " is not a list of line numbers (such as 7,12)");
    }
    lines.insert(static_cast<int>(line));
    from = comma + 1;
  }
  return lines;
}

// "line 7" or "lines 7, 12, 40", cut after kMostLinesListed with "and N more".
std::string LineList(const std::vector<size_t>& points, const std::vector<int>& labels,
                     std::string_view unit) {
  std::string text(unit);
  text += points.size() == 1 ? " " : "s ";
  // The points are indices into labels, not line numbers themselves. With 23 points the first 20
  // are listed and "and 3 more" follows.
  for (size_t k = 0; k < points.size() && k < kMostLinesListed; ++k) {
    text += (k ? ", " : "") + std::to_string(labels[points[k]]);
  }
  if (points.size() > kMostLinesListed) {
    text += " and " + std::to_string(points.size() - kMostLinesListed) + " more";
  }
  return text;
}

std::string Percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100 * fraction);
  return text;
}

}  // namespace

// The order of the checks decides which message a command line with several bad options gets, so
// moving one changes what the user sees.
FitRequest CheckFitOptions(const FitOptionTexts& t) {
  FitRequest r;
  r.animal.number = AnimalNumberOption(t.number);
  r.animal.intensity = AnimalTextOption("--intensity", t.intensity, false);
  if (t.format != "csv" && t.format != "json") {
    throw UsageError("--format: " + Quoted(t.format) + " is not csv or json");
  }
  r.json = t.format == "json";
  r.options.discontinuity = DiscontinuityOption(t.discontinuity);
  if (t.order != "auto") {
    if (t.order != "1" && t.order != "2" && t.order != "3") {
      throw UsageError("--order: " + Quoted(t.order) + " is not auto, 1, 2 or 3");
    }
    // The text is one of three single digits here, so "2" gives 2; "auto" leaves the default of
    // the options alone.
    r.options.order = t.order[0] - '0';
  }
  const bool uncertainty = r.json || t.plot;
  // An empty text means the option was not given: 200 resamples for JSON or a picture, none
  // otherwise. An explicit 0 is kept even for JSON.
  r.options.bootstrap =
      t.bootstrap.empty()
          ? (uncertainty ? kDefaultResamples : 0)
          : static_cast<int>(WholeOption("--bootstrap", t.bootstrap, 0, kMostResamples));
  r.options.seed = static_cast<uint64_t>(WholeOption("--seed", t.seed, 0, INT64_MAX));
  r.options.keepOutliers = t.keepOutliers;
  r.reading.strict = t.strict;
  r.reading.leaveOut = LinesOption(t.exclude);
  if (!t.cycle.empty()) r.cycleMs = CycleOption(t.cycle);
  return r;
}

std::vector<std::string> FitWarnings(const ResponseFit& fit, const FitRequest& r,
                                     const std::optional<FreeCycleSpread>& free,
                                     const std::vector<int>& labels, std::string_view unit,
                                     const std::string& where) {
  std::vector<std::string> out;
  if (!fit.impossible.empty()) {
    out.push_back(
        where + "the model cannot produce " + LineList(fit.impossible, labels, unit) +
        " (a next call before its stimulus or more than one free cycle after it): " + "left out");
  }
  if (!fit.outliers.empty()) {
    out.push_back(where + "residual above 3 robust standard deviations (possible outlier, " +
                  (fit.outliersKept ? "kept" : "left out") + ") on " +
                  LineList(fit.outliers, labels, unit));
  }
  if (r.cycleMs > 0 && free) {
    // The deviation is relative to the measured median: --cycle 1030 against a median of 1000 ms
    // gives 0.03, above 0.02, and is told as "3.0 %". Exactly 2 % gives no warning, nor does a
    // cycle taken from the table, where cycleMs is 0.
    const double off = std::fabs(static_cast<double>(r.cycleMs) - free->median) / free->median;
    if (off > kCycleWarning) {
      out.push_back(where + "--cycle " + std::to_string(r.cycleMs) + " ms differs by " +
                    Percent(off) + " from the median of the " + std::to_string(free->rows) +
                    (free->rows == 1 ? " unperturbed cycle (" : " unperturbed cycles (") +
                    FitNumberText(free->median) + " ms)");
    }
  }
  if (fit.failedResamples > 0) {
    out.push_back(where + std::to_string(fit.failedResamples) + " of " +
                  std::to_string(r.options.bootstrap) +
                  " resamples held too few phases for a fit and were left out");
  }
  return out;
}

}  // namespace chorvox::cli
