// SPDX-License-Identifier: MIT
// fit: an animal's response curves fitted to playbacks, as `chorvox animals fit` fits a
// phase,cycle table, with the fit's quality.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"
#include "frontends/cli/args.h"
#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"

namespace chorvox::python {
namespace {

using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::span<const double> Values(const Reals& array, const char* name) {
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) +
                          ": a sequence of numbers is needed, not an array of " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  return {array.data(), static_cast<size_t>(array.size())};
}

py::object Quality(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The quality as `--format json` gives it, its keys in snake case and rows counted from 0.
py::dict QualityDict(const ResponseFit& fit, const std::vector<PlaybackPoint>& points, bool given) {
  py::dict d;
  d["discontinuity_source"] = given ? "given" : "fitted";
  d["rows"] = points.size();
  d["rows_before"] = fit.before.rows;
  d["rows_after"] = fit.after.rows;
  d["rms"] = fit.rms;
  d["rms_before"] = fit.before.rms;
  d["rms_after"] = fit.after.rms;
  d["r_squared_before"] = Quality(fit.before.rSquared);
  d["r_squared_after"] = Quality(fit.after.rSquared);
  d["outlier_limit"] = fit.outlierLimit;
  std::vector<int64_t> rows;
  std::vector<double> phase, cycle, residual;
  for (const size_t i : fit.outliers) {
    rows.push_back(static_cast<int64_t>(i));
    phase.push_back(points[i].phase);
    cycle.push_back(points[i].cycle);
    residual.push_back(fit.residuals[i]);
  }
  py::dict outliers;
  outliers["row"] = ArrayTaking(std::move(rows));
  outliers["phase"] = ArrayTaking(std::move(phase));
  outliers["cycle"] = ArrayTaking(std::move(cycle));
  outliers["residual"] = ArrayTaking(std::move(residual));
  d["outliers"] = outliers;
  d["residuals"] = ArrayOf<double>(fit.residuals.data(), fit.residuals.size());
  return d;
}

py::tuple Fit(const Reals& phase, const Reals& cycle, const std::string& number,
              const std::string& intensity, long long cycleMs,
              const std::optional<double>& discontinuityGiven) {
  // The options in the order the command checks them, then the playbacks.
  AnimalRecord animal;
  animal.number = cli::AnimalNumberOption(number);
  animal.intensity = cli::AnimalTextOption("--intensity", intensity, false);
  const std::optional<double> discontinuity =
      cli::DiscontinuityOption(discontinuityGiven ? RealText(*discontinuityGiven) : "auto");
  animal.cycleLength = static_cast<uint16_t>(cli::CycleOption(WholeText(cycleMs)));
  const std::span<const double> phases = Values(phase, "phase");
  const std::span<const double> cycles = Values(cycle, "cycle");
  const std::vector<PlaybackPoint> points = CheckedPlaybackPoints(phases, cycles, &RealText);
  ResponseFit fit;
  {
    py::gil_scoped_release release;
    fit = discontinuity ? FitResponseCurves(points, *discontinuity) : FitResponseCurvesAuto(points);
  }
  animal.discontinuity = fit.discontinuity;
  animal.prcBefore = fit.before.coefficients;
  animal.prcAfter = fit.after.coefficients;
  return py::make_tuple(animal, QualityDict(fit, points, discontinuity.has_value()));
}

}  // namespace

void AddFit(py::module_& m) {
  m.def("fit", &Fit, py::arg("phase"), py::arg("cycle"), py::kw_only(), py::arg("number"),
        py::arg("intensity") = "", py::arg("cycle_ms"), py::arg("discontinuity") = py::none(),
        R"(An animal fitted to playbacks as `chorvox animals fit` fits a phase,cycle
table: phase[k] is the stimulus phase of playback k (0..1, a fraction of the
free cycle after the animal's own call) and cycle[k] the perturbed cycle that
followed, as a fraction of the free cycle of cycle_ms milliseconds. The
discontinuity is found (None) or given (0..1). Returns (animal, quality), the
animal with the values its animal file row holds, and the quality of
`--format json` (rows, RMS, R squared of each side, the outlier limit and the
outliers with their rows counted from 0), with every row's residual. Raises
ValueError with the command's messages; rows are named from 0.)");
}

}  // namespace chorvox::python
