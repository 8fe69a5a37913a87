// SPDX-License-Identifier: MIT
#include "fitting/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "fitting/response_fit.h"
#include "fitting/statistics.h"

namespace chorvox {
namespace {

// How far from the fitted d a resample looks for its own.
constexpr double kSearchReach = 0.1;
constexpr double kLowerTail = 0.025, kUpperTail = 0.975;
// The 97.5 % point of the standard normal distribution.
constexpr double kNormal975 = 1.959963984540054;

// SplitMix64: a small generator with a well-mixed output for any seed, so that neighbouring
// resample numbers give unrelated draws.
class Draws {
 public:
  Draws(uint64_t seed, uint64_t resample) : state_(seed ^ (resample + 1) * 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..n-1.
  size_t Below(size_t n) {
    return static_cast<size_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }

 private:
  uint64_t state_;
};

struct Resample {
  bool ok = false;
  double discontinuity = 0, gapLow = 0, gapHigh = 0;
  std::array<double, 4> a{}, b{};
  std::vector<double> response;  // at the band's phases
};

double BandPhase(int s) {
  return s * (1.0 / kBandPhases);
}

Resample FitResample(const FitRows& rows, const ModelSpec& flexible, const FittedModel& model,
                     uint64_t seed, uint64_t index) {
  Draws draws(seed, index);
  const size_t n = rows.size();
  std::vector<size_t> drawn(n);
  for (size_t& k : drawn) k = draws.Below(n);
  std::sort(drawn.begin(), drawn.end());  // rows stay sorted by phase
  FitRows sample;
  for (const size_t k : drawn) {
    sample.phase.push_back(rows.phase[k]);
    sample.delta.push_back(rows.delta[k]);
    sample.weight.push_back(rows.weight[k]);
  }
  Resample out;
  try {
    const FittedModel m = SearchModel(sample, flexible).best;
    // The fit's own orders at the resample's d, for the errors of its coefficients.
    ModelSpec own;
    own.discontinuityGiven = true;
    own.discontinuity = m.discontinuity;
    own.orderBefore = model.before.order;
    own.orderAfter = model.after.order;
    const FittedModel same = SearchModel(sample, own).best;
    out.ok = true;
    out.discontinuity = m.discontinuity;
    out.gapLow = m.gapLow;
    out.gapHigh = m.gapHigh;
    out.a = same.before.coefficients;
    out.b = same.after.coefficients;
    out.response.resize(kBandPhases);
    for (int s = 0; s < kBandPhases; ++s) out.response[s] = ModelStoredResponse(m, BandPhase(s));
  } catch (const FitError&) {
    // Drawn rows that cannot fix the model's orders: the resample gives nothing.
  }
  return out;
}

double StandardDeviation(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double sum = 0;
  for (const double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

std::vector<Resample> FitResamples(const FitRows& rows, const ModelSpec& modelSpec,
                                   const FittedModel& model, int count, uint64_t seed,
                                   unsigned jobs) {
  std::vector<Resample> out(static_cast<size_t>(count));
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (size_t i = next.fetch_add(1); i < out.size() && !failed; i = next.fetch_add(1)) {
      try {
        out[i] = FitResample(rows, modelSpec, model, seed, i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  const unsigned cores = jobs > 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min<size_t>(cores, out.size());
  std::vector<std::thread> pool;
  if (threads > 1) pool.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already started and this one share the resamples
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return out;
}

}  // namespace

BootstrapResult Bootstrap(const FitRows& rows, const FittedModel& model, const ModelSpec& modelSpec,
                          int count, uint64_t seed, unsigned jobs) {
  // The resamples' response comes from the highest order each side's phases support: a lower
  // order the criterion chose may miss a bend of the true curve, which the resamples would
  // then miss alike, and the band would fall short of its coverage.
  ModelSpec flexible = modelSpec;
  flexible.highestOrders = true;
  if (!model.discontinuityFitted) {
    flexible.discontinuityGiven = true;
    flexible.discontinuity = model.discontinuity;
  } else {
    flexible.searchLow = std::max(modelSpec.searchLow, model.discontinuity - kSearchReach);
    flexible.searchHigh = std::min(modelSpec.searchHigh, model.discontinuity + kSearchReach);
    flexible.withoutDiscontinuity = false;
  }
  const std::vector<Resample> fits = FitResamples(rows, flexible, model, count, seed, jobs);

  BootstrapResult out;
  std::vector<const Resample*> good;
  for (const Resample& r : fits) {
    if (r.ok) good.push_back(&r);
  }
  out.resamples = static_cast<int>(good.size());
  out.failed = count - out.resamples;
  if (good.empty()) return out;

  std::vector<double> values(good.size());
  const auto column = [&](auto get) {
    for (size_t k = 0; k < good.size(); ++k) values[k] = get(*good[k]);
    return values;
  };
  for (size_t c = 0; c < 4; ++c) {
    out.errorsBefore[c] = StandardDeviation(column([&](const Resample& r) { return r.a[c]; }));
    out.errorsAfter[c] = StandardDeviation(column([&](const Resample& r) { return r.b[c]; }));
  }
  out.discontinuityLow = model.gapLow;
  out.discontinuityHigh = model.gapHigh;
  if (model.discontinuityFitted) {
    // The gaps the resamples chose: d could lie anywhere in them.
    out.discontinuityLow = std::min(
        model.gapLow, Quantile(column([](const Resample& r) { return r.gapLow; }), kLowerTail));
    out.discontinuityHigh = std::max(
        model.gapHigh, Quantile(column([](const Resample& r) { return r.gapHigh; }), kUpperTail));
  }

  // The band about the stored response reaches 1.96 times the root mean square distance from
  // it of the resamples whose d leaves the phase on the fit's side of d, which holds their
  // spread and any offset of the flexible curve. Where more than 2.5 % of them put the phase
  // on the other side (the phases the interval of d spans), it holds their values across the
  // jump as well. Refits of rows spread less than the estimate does when the parameters take
  // a good part of the rows' freedom; widening by sqrt(n / (n - p)) restores the coverage.
  const double n = static_cast<double>(rows.size());
  const double p = model.parameters;
  const double widen = n > p ? std::sqrt(n / (n - p)) : 1.0;
  for (int s = 0; s < kBandPhases; ++s) {
    const double phi = BandPhase(s);
    const double centre = ModelStoredResponse(model, phi);
    const bool before = phi <= model.discontinuity;
    double sum = 0, acrossLow = INFINITY, acrossHigh = -INFINITY;
    size_t same = 0, across = 0;
    for (const Resample* r : good) {
      const double v = r->response[static_cast<size_t>(s)];
      if ((phi <= r->discontinuity) == before) {
        sum += (v - centre) * (v - centre);
        ++same;
      } else {
        acrossLow = std::min(acrossLow, v);
        acrossHigh = std::max(acrossHigh, v);
        ++across;
      }
    }
    const double reach = same ? kNormal975 * widen * std::sqrt(sum / static_cast<double>(same)) : 0;
    double lo = centre - reach, hi = centre + reach;
    if (static_cast<double>(across) > kLowerTail * static_cast<double>(good.size())) {
      lo = std::min(lo, acrossLow);
      hi = std::max(hi, acrossHigh);
    }
    out.phase.push_back(phi);
    out.lower.push_back(std::clamp(lo, phi - 1.0, phi));
    out.upper.push_back(std::clamp(hi, phi - 1.0, phi));
  }
  return out;
}

}  // namespace chorvox
