// SPDX-License-Identifier: MIT
// fit: an animal fitted to playbacks as `chorvox animals fit` fits a phase,cycle table, with
// the quality and uncertainty of its `--format json`.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"
#include "frontends/cli/args.h"
#include "frontends/cli/fit_request.h"
#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"

namespace chorvox::python {
namespace {

using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The span points into the array's own storage, so the array has to outlive it; in Fit the
// arguments do, as they live until the call returns. Reals has already turned lists and integer or
// strided arrays into contiguous doubles, which is what lets a pointer and a size describe the
// values.
std::span<const double> Values(const Reals& array, const char* name) {
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) +
                          ": a sequence of numbers is needed, not an array of " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  return {array.data(), static_cast<size_t>(array.size())};
}

// Only a missing value becomes None; 0.0 stays 0.0. Both branches are made py::object because the
// conditional needs one common type.
py::object Optional(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// An order of 0 or less stands for no order and becomes None.
py::object Order(int order) {
  return order > 0 ? py::object(py::int_(order)) : py::object(py::none());
}

py::dict Orders(int before, int after) {
  py::dict d;
  d["before"] = Order(before);
  d["after"] = Order(after);
  return d;
}

template <size_t N>
py::array_t<double> ArrayOfArray(const std::array<double, N>& values) {
  return ArrayOf<double>(values.data(), N);
}

// Points of the fit by their rows (counted from 0), as the JSON lists them by their lines.
py::dict Rows(const std::vector<size_t>& which, const PlaybackData& data, const ResponseFit& fit) {
  // The indices count the points of the fit, and data.lines[i] gives the row the caller knows the
  // point by; the two can differ when rows are left out. data.lines, data.points and fit.residuals
  // run in parallel, so one index serves all three.
  std::vector<int64_t> rows;
  std::vector<double> phase, cycle, residual;
  for (const size_t i : which) {
    rows.push_back(data.lines[i]);
    phase.push_back(data.points[i].phase);
    cycle.push_back(data.points[i].cycle);
    residual.push_back(fit.residuals[i]);
  }
  py::dict d;
  d["row"] = ArrayTaking(std::move(rows));
  d["phase"] = ArrayTaking(std::move(phase));
  d["cycle"] = ArrayTaking(std::move(cycle));
  d["residual"] = ArrayTaking(std::move(residual));
  return d;
}

// The quality and uncertainty of `--format json`, its keys in snake case, rows counted from 0.
py::dict QualityDict(const ResponseFit& fit, const PlaybackData& data,
                     const cli::FitRequest& request, const std::vector<std::string>& warnings) {
  py::dict d;
  d["discontinuity_source"] = fit.discontinuityGiven ? "given" : "fitted";
  d["rows"] = data.points.size();
  d["rows_before"] = fit.before.rows;
  d["rows_after"] = fit.after.rows;
  d["rms"] = fit.rms;
  d["rms_before"] = fit.before.rms;
  d["rms_after"] = fit.after.rms;
  d["r_squared_before"] = Optional(fit.before.rSquared);
  d["r_squared_after"] = Optional(fit.after.rSquared);
  d["outlier_limit"] = fit.outlierLimit;
  d["outliers"] = Rows(fit.outliers, data, fit);
  d["rms_adjusted"] = Optional(fit.rmsAdjusted);
  d["impossible"] = Rows(fit.impossible, data, fit);
  // The key is set to None first and replaced only when there is a value, here and for the band
  // and the standard errors, so that scripts find the key in every result and test it for None.
  d["d_interval"] = py::none();
  if (fit.discontinuityInterval) {
    d["d_interval"] =
        py::make_tuple(fit.discontinuityInterval->first, fit.discontinuityInterval->second);
  }
  d["band"] = py::none();
  if (fit.band) {
    py::dict band;
    band["phase"] = ArrayOf<double>(fit.band->phase.data(), fit.band->phase.size());
    band["lower"] = ArrayOf<double>(fit.band->lower.data(), fit.band->lower.size());
    band["upper"] = ArrayOf<double>(fit.band->upper.data(), fit.band->upper.size());
    d["band"] = band;
  }
  d["standard_errors"] = py::none();
  // Both sides are needed: when either has no errors, the whole entry stays None, and no
  // half-filled dict goes out.
  if (fit.before.standardErrors && fit.after.standardErrors) {
    py::dict errors;
    errors["a"] = ArrayOfArray(*fit.before.standardErrors);
    errors["b"] = ArrayOfArray(*fit.after.standardErrors);
    d["standard_errors"] = errors;
  }
  d["order"] = Orders(fit.before.order, fit.after.order);
  py::list models;
  for (const ModelComparison& m : fit.models) {
    py::dict model;
    model["discontinuity"] = m.discontinuity;
    model["order"] = Orders(m.orderBefore, m.orderAfter);
    model["aicc"] = Optional(m.aicc);
    models.append(model);
  }
  d["models"] = models;
  py::dict bootstrap;
  // The number of resamples is the one the fit reports, the seed the one that was asked for.
  bootstrap["resamples"] = fit.resamples;
  bootstrap["seed"] = request.options.seed;
  d["bootstrap"] = bootstrap;
  d["warnings"] = py::cast(warnings);
  return d;
}

// Writes its arguments as the command's option texts and leaves their checking to CheckFitOptions,
// then checks the playbacks, fits and builds the animal and the quality. Bad options are refused
// before any playback value is looked at.
py::tuple Fit(const Reals& phase, const Reals& cycle, const std::string& number,
              const std::string& intensity, long long cycleMs,
              const std::optional<double>& discontinuity, const std::optional<long long>& order,
              const std::optional<long long>& bootstrap, long long seed,
              const std::vector<long long>& exclude, bool strict, bool keepOutliers) {
  // The options as the command's, checked in its order; then the playbacks.
  cli::FitOptionTexts t;
  t.number = number;
  t.intensity = intensity;
  t.cycle = WholeText(cycleMs);
  // An omitted value must be written as the command expects it: auto for the discontinuity and the
  // order, an empty text for the bootstrap.
  t.discontinuity = discontinuity ? RealText(*discontinuity) : "auto";
  t.order = order ? WholeText(*order) : "auto";
  t.bootstrap = bootstrap ? WholeText(*bootstrap) : "";
  t.seed = WholeText(seed);
  t.strict = strict;
  t.keepOutliers = keepOutliers;
  t.format = "json";  // the quality comes back, and with it the uncertainty
  cli::FitRequest request = cli::CheckFitOptions(t);
  for (const long long row : exclude) {
    // The rows are held as int. Clamping keeps a large number from wrapping onto a real row:
    // 4294967296 would become 0 and leave out the first playback, but is held at 1073741824.
    // Negative rows all become -1.
    request.reading.leaveOut.insert(static_cast<int>(std::clamp<long long>(row, -1, 1 << 30)));
  }
  const std::span<const double> phases = Values(phase, "phase");
  const std::span<const double> cycles = Values(cycle, "cycle");
  const PlaybackData data = CheckedPlaybackPoints(phases, cycles, &RealText, request.reading);
  ResponseFit fit;
  {
    // The points and the options are C++ values, so the fit can run without Python's lock.
    py::gil_scoped_release release;
    fit = FitResponse(data.points, request.options);
  }
  // The fit supplies the curve; number, intensity and the free cycle length come from the checked
  // options, and the cycle length is added here because request keeps it apart from the animal.
  AnimalRecord identity = request.animal;
  identity.cycleLength = static_cast<uint16_t>(request.cycleMs);
  const std::vector<std::string> warnings =
      cli::FitWarnings(fit, request, std::nullopt, data.lines, "row", "");
  return py::make_tuple(FittedAnimal(fit, identity), QualityDict(fit, data, request, warnings));
}

}  // namespace

void AddFit(py::module_& m) {
  // kw_only makes everything after cycle a keyword argument, which also lets the required cycle_ms
  // follow intensity with its default.
  m.def("fit", &Fit, py::arg("phase"), py::arg("cycle"), py::kw_only(), py::arg("number"),
        py::arg("intensity") = "", py::arg("cycle_ms"), py::arg("discontinuity") = py::none(),
        py::arg("order") = py::none(), py::arg("bootstrap") = py::none(), py::arg("seed") = 1,
        py::arg("exclude") = std::vector<long long>{}, py::arg("strict") = false,
        py::arg("keep_outliers") = false,
        R"(An animal fitted to playbacks as `chorvox animals fit` fits a phase,cycle
table: phase[k] is the stimulus phase of playback k (0..1, a fraction of the
free cycle after the animal's own call) and cycle[k] the perturbed cycle that
followed, as a fraction of the free cycle of cycle_ms milliseconds. The options
are the command's: discontinuity (None: found, else 0..1), order (None: chosen,
else 1..3), bootstrap resamples (None: 200, as with --format json) and their
seed, exclude (rows to leave out, counted from 0 where the command counts the
file's lines), strict (a next call before its stimulus refuses the rows) and
keep_outliers. Returns (animal, quality): the animal with the values its
animal file row holds, and the quality and uncertainty of `--format json` in
snake case (outliers and impossible rows by their rows; warnings as the command
gives them on standard error, naming rows). Raises ValueError with the
command's messages.)");
}

}  // namespace chorvox::python
