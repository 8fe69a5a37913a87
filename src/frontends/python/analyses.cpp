// SPDX-License-Identifier: MIT
// response_tables, analyze, range_defaults, sweep and simulate: the analyses of a pair of
// animals, with the numbers of `chorvox analyze`, `range`, `sweep` and `simulate`.
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "computations/oscillator_analysis.h"
#include "computations/sim_engine.h"
#include "computations/sweep.h"
#include "computations/sweep_parallel.h"
#include "frontends/cli/args.h"
#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"
#include "model/range_defaults.h"
#include "platform/cp437.h"

namespace chorvox::python {
namespace {

// Gives both tables at their full length of kMaxPhaseSteps, not cut at an oscillator's own cycle
// steps, so that the two arrays can be compared entry by entry.
py::tuple ResponseTables(const AnimalRecord& a, const AnimalRecord& b) {
  const OscillatorPair pair = cli::MakePair(a, b);
  return py::make_tuple(ArrayOf<int16_t>(pair[1].response.data(), kMaxPhaseSteps),
                        ArrayOf<int16_t>(pair[2].response.data(), kMaxPhaseSteps));
}

// One oscillator as `chorvox analyze` gives it, its keys in snake case.
py::dict OscillatorDict(const Oscillator& osc, const OscillatorAnalysis& an) {
  const auto steps = static_cast<size_t>(an.steps);
  py::dict d;
  d["number"] = Utf8FromCp437(osc.animal.number);
  d["intensity"] = Utf8FromCp437(osc.animal.intensity);
  d["cycle_length"] = osc.animal.cycleLength;
  d["discontinuity"] = osc.animal.discontinuity;
  d["prc_before"] = ArrayOf<double>(osc.animal.prcBefore.data(), 4);
  d["prc_after"] = ArrayOf<double>(osc.animal.prcAfter.data(), 4);
  d["cycle_steps"] = osc.cycleSteps;
  d["jump_step"] = osc.jumpStep;
  d["response"] = ArrayOf<int16_t>(osc.response.data(), kMaxPhaseSteps);
  d["last_reached"] = ArrayOf<int16_t>(an.lastReached.data(), kMaxPhaseSteps);
  // Entry 0 is passed over, so that the array begins with the entropy after iteration 1.
  // EntropyEnd() is one past the last entry: with EntropyEnd() = 6 the array takes the 5 entries
  // 1..5. EntropyEnd() must be at least 1, or the length would fall below 0.
  d["entropy"] = ArrayOf<double>(an.entropy.data() + 1, an.EntropyEnd() - 1);
  d["iterations_to_equilibrium"] = an.iterationsToEquilibrium;
  // The map and the deviations are cut to their first an.steps entries, while response and
  // last_reached go out at the full kMaxPhaseSteps.
  d["poincare_map"] = ArrayOf<int16_t>(an.poincareMap.data(), steps);
  d["cobweb_steps"] = ArrayOf<int16_t>(an.cobwebSteps.data(), static_cast<size_t>(an.cobwebCount));
  d["cycle_deviation"] = ArrayOf<int16_t>(an.cycleDeviation.data(), steps);
  return d;
}

py::dict Analyze(const AnimalRecord& a, const AnimalRecord& b) {
  const OscillatorPair pair = cli::MakePair(a, b);
  OscillatorAnalysis analyses[2];
  {
    // Other Python threads may run during the analysis. Nothing in this block may touch a Python
    // object; the dicts are made after its end, when the lock is held again.
    py::gil_scoped_release release;
    AnalyzeOscillator(pair, 1, analyses[0]);
    AnalyzeOscillator(pair, 2, analyses[1]);
  }
  py::list oscillators;
  oscillators.append(OscillatorDict(pair[1], analyses[0]));
  oscillators.append(OscillatorDict(pair[2], analyses[1]));
  py::dict d;
  d["oscillators"] = oscillators;
  return d;
}

py::dict RangeDefaultsOf(const AnimalRecord& a, const AnimalRecord& b) {
  // SweptB gives the check a B to work with, since b itself may be periodic without a cycle
  // length. The defaults below are computed from b as it was given.
  cli::CheckPair(a, SweptB(a, b));
  const RangeDefaults r = ComputeRangeDefaults(a, b);
  py::dict d;
  d["min_factor"] = r.minFactor;
  d["max_factor"] = r.maxFactor;
  d["steps"] = r.steps;
  return d;
}

// A sweep in long form, gathered while the computation runs.
struct SweepPoints {
  // Two tables of parallel vectors: these and the reals below have one entry per point, the four
  // beginning with "it" one per column and oscillator. Within a table all vectors must keep the
  // same length, since entry n of each together makes row n.
  std::vector<int32_t> column, cycleLengthB, oscillator, step, deviation;
  std::vector<double> ratio, phase, relativeCycle;
  std::vector<int32_t> itColumn, itOscillator, itCycleSteps, itIterations;

  // Room for a sweep of `columns` columns with a few points per column and oscillator.
  void Reserve(size_t columns) {
    // A guess at the size, not a limit: longer sweeps only make the vectors grow. 201 columns
    // reserve 1608 points, which is 4 for each of two oscillators.
    for (auto* v : {&column, &cycleLengthB, &oscillator, &step, &deviation})
      v->reserve(8 * columns);
    for (auto* v : {&ratio, &phase, &relativeCycle}) v->reserve(8 * columns);
    for (auto* v : {&itColumn, &itOscillator, &itCycleSteps, &itIterations})
      v->reserve(2 * columns);
  }

  // Appends one run of columns to both tables, in the order given. It is called without Python's
  // lock, so it works on C++ values only, and it takes no lock of its own, so two calls on the
  // same SweepPoints must not overlap.
  void Take(std::span<const SweepColumn> columns, uint16_t cycleLengthA) {
    for (const SweepColumn& col : columns) {
      // The same for every point of the column, so it is computed once. A B of 600 ms against an A
      // of 500 ms gives 1.2.
      const double ratioOfColumn = ColumnRatio(col.cycleLengthB, cycleLengthA);
      for (size_t i = 0; i < col.oscillatorCount; ++i) {
        const ColumnOscillator& o = col.oscillators[i];
        // Written before the loop over the points, so that an oscillator with count 0 still has
        // its row among the iterations.
        itColumn.push_back(static_cast<int32_t>(col.j));
        itOscillator.push_back(o.oscillator);
        itCycleSteps.push_back(o.cycleSteps);
        itIterations.push_back(o.iterationsToEquilibrium);
        for (size_t k = 0; k < o.count; ++k) {
          column.push_back(static_cast<int32_t>(col.j));
          cycleLengthB.push_back(col.cycleLengthB);
          ratio.push_back(ratioOfColumn);
          oscillator.push_back(o.oscillator);
          step.push_back(o.steps[k]);
          // Step 50 of 200 cycle steps has the phase 0.25.
          phase.push_back(PointPhase(o.steps[k], o.cycleSteps));
          deviation.push_back(o.deviation[k]);
          // A deviation of 20 on 200 cycle steps gives 1.1; a deviation of 0 gives 1, the free
          // cycle.
          relativeCycle.push_back(RelativeCycle(o.deviation[k], o.cycleSteps));
        }
      }
    }
  }
};

// Turns its arguments into the texts the command line would get and has the command's own option
// checks read them, so that limits and messages stay in one place. Then it gathers the sweep into
// SweepPoints and hands the vectors out as two dicts.
py::tuple Sweep(const AnimalRecord& a, const AnimalRecord& b, const std::string& kindName,
                const std::optional<double>& minFactor, const std::optional<double>& maxFactor,
                const std::optional<long long>& stepsGiven, long long jobsGiven) {
  const SweepKind kind = cli::SweepKindOption(kindName);
  // 0 stands for not given and becomes an empty text; any other number, negative ones too, goes to
  // the check.
  const unsigned given = cli::JobsOption(jobsGiven == 0 ? "" : WholeText(jobsGiven));
  const long steps = cli::SweepStepsOption(stepsGiven ? WholeText(*stepsGiven) : "");
  // A factor left out goes in as an empty text, which leaves the choice of that end to
  // ResolveSweepRange.
  const cli::SweepRange range =
      cli::ResolveSweepRange(a, b, minFactor ? RealText(*minFactor) : "",
                             maxFactor ? RealText(*maxFactor) : "", static_cast<uint32_t>(steps));
  // A script asks for its sweep once and waits for it: every core by default.
  const unsigned jobs = given > 0 ? given : std::max(1u, std::thread::hardware_concurrency());
  // Each thread keeps its columns' storage for its next sweep.
  thread_local std::vector<SweepColumn> scratch;
  SweepPoints points;
  {
    py::gil_scoped_release release;
    // Widened to size_t before the 1 is added, so that the sum cannot wrap in a narrower type.
    points.Reserve(size_t{range.plan.columns} + 1);
    // The callback holds points and a by reference; both outlive the call.
    ForEachSweepRun(
        AnimalPair{a, b}, range.plan, kind, jobs, scratch,
        [&](std::span<const SweepColumn> columns) { points.Take(columns, a.cycleLength); });
  }
  py::dict p;
  p["column"] = ArrayTaking(std::move(points.column));
  p["cycle_length_b"] = ArrayTaking(std::move(points.cycleLengthB));
  p["ratio"] = ArrayTaking(std::move(points.ratio));
  p["oscillator"] = ArrayTaking(std::move(points.oscillator));
  p["step"] = ArrayTaking(std::move(points.step));
  p["phase"] = ArrayTaking(std::move(points.phase));
  p["deviation"] = ArrayTaking(std::move(points.deviation));
  p["relative_cycle"] = ArrayTaking(std::move(points.relativeCycle));
  py::dict it;
  it["column"] = ArrayTaking(std::move(points.itColumn));
  it["oscillator"] = ArrayTaking(std::move(points.itOscillator));
  it["cycle_steps"] = ArrayTaking(std::move(points.itCycleSteps));
  it["iterations"] = ArrayTaking(std::move(points.itIterations));
  return py::make_tuple(p, it);
}

py::dict Simulate(const AnimalRecord& a, const AnimalRecord& b, long long stepsGiven,
                  const std::vector<long long>& couplingOnAt,
                  const std::vector<long long>& couplingOffAt) {
  // Checked first, because the schedule of switches below is made for this number of steps.
  const long steps = cli::SimulationStepsOption(WholeText(stepsGiven));
  const std::vector<CouplingSwitchAt> switches = MakeCouplingSchedule(
      cli::SwitchStepsOption("--coupling-on-at", WholeTexts(couplingOnAt)),
      cli::SwitchStepsOption("--coupling-off-at", WholeTexts(couplingOffAt)), steps);
  const OscillatorPair pair = cli::MakePair(a, b);
  std::vector<int64_t> calls[2], stimuli[2];
  std::vector<int16_t> phases[2];
  {
    py::gil_scoped_release release;
    SimulateSteps(pair, steps, switches, [&](const SimEvent& e) {
      // Animal 2 is B and goes to index 1; otherwise the index is 0.
      const size_t k = e.animal == 2 ? 1 : 0;
      // A stimulus adds to stimuli and phases together, so that entry n of one belongs to entry n
      // of the other. A call has a step only.
      if (e.stimulus) {
        stimuli[k].push_back(e.step);
        phases[k].push_back(static_cast<int16_t>(e.phase));
      } else {
        calls[k].push_back(e.step);
      }
    });
  }
  py::dict d;
  d["step_ms"] = SimStepMs(pair);
  d["calls_a"] = ArrayTaking(std::move(calls[0]));
  d["calls_b"] = ArrayTaking(std::move(calls[1]));
  d["stimuli_a"] = ArrayTaking(std::move(stimuli[0]));
  d["stimulus_phases_a"] = ArrayTaking(std::move(phases[0]));
  d["stimuli_b"] = ArrayTaking(std::move(stimuli[1]));
  d["stimulus_phases_b"] = ArrayTaking(std::move(phases[1]));
  return d;
}

}  // namespace

// The signatures name AnimalRecord, which AddAnimals has to register first: pybind11 builds the
// signature texts here, and a type it does not know yet would show up in them under its C++ name.
void AddAnalyses(py::module_& m) {
  m.def("response_tables", &ResponseTables, py::arg("a"), py::arg("b"),
        R"(The response tables of oscillators A and B on their common base of phase
steps (1/200 of the longer cycle): two int16 arrays of 200 entries, entry s the
steps from a stimulus at step s to the oscillator's next call (0 from its cycle
steps on). Raises ValueError when the model cannot compute with the pair.)");
  m.def("analyze", &Analyze, py::arg("a"), py::arg("b"),
        R"(The pair in full, as `chorvox analyze` gives it: {"oscillators": [A, B]},
each a dict with the animal's values, cycle_steps, jump_step, the response
table, the coupled iteration (last_reached: the attraction; entropy after
iterations 1..N; iterations_to_equilibrium = N - 1), the Poincaré map with its
cobweb_steps, and the cycle_deviation of every step. Tables are NumPy arrays;
the keys are the command's in snake case.)");
  m.def("range_defaults", &RangeDefaultsOf, py::arg("a"), py::arg("b"),
        R"(The sweep range the range dialog offers for the pair before it is edited,
at full precision, as `chorvox range` gives it: {"min_factor", "max_factor",
"steps"}. B may be periodic() without a cycle length.)");
  m.def("sweep", &Sweep, py::arg("a"), py::arg("b"), py::arg("kind") = "phase",
        py::arg("min_factor") = py::none(), py::arg("max_factor") = py::none(),
        py::arg("steps") = py::none(), py::arg("jobs") = 0,
        R"(The bifurcation sweep of `chorvox sweep`: B's cycle length from A's times
min_factor to A's times max_factor in `steps` steps (left out: the range
dialog's defaults as it offers them, and 200 steps); kind is "phase", "cycle",
"oscillatorA" or "oscillatorB". Returns (points, iterations), two dicts of
equal-length NumPy arrays in long form, ready for pandas.DataFrame: points has
one entry per plotted point (column, cycle_length_b, ratio = cycle_length_b /
A's, oscillator 1 or 2, step, phase = step / cycle_steps, deviation,
relative_cycle = 1 + deviation / cycle_steps); iterations one per column and
iterated oscillator (column, oscillator, cycle_steps, iterations). jobs=0
uses every core; the numbers are the same for any jobs.)");
  m.def("simulate", &Simulate, py::arg("a"), py::arg("b"), py::arg("steps"),
        py::arg("coupling_on_at") = std::vector<long long>{},
        py::arg("coupling_off_at") = std::vector<long long>{},
        R"(The simulation's step and coupling rules without real time, as `chorvox
simulate` runs them: `steps` steps (0..1000000000), both animals on, coupling
off until switched on before a step of coupling_on_at (and off before one of
coupling_off_at). Returns {"step_ms", "calls_a", "calls_b", "stimuli_a",
"stimulus_phases_a", "stimuli_b", "stimulus_phases_b"}: the steps at which each
animal called, and the steps at which it was stimulated with its phase then.)");
}

}  // namespace chorvox::python
