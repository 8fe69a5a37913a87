// SPDX-License-Identifier: MIT
#include "fitting/model_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fitting/response_fit.h"

namespace chorvox {
namespace {

constexpr int kHighestOrder = 3;
// Candidates for d on the first pass: k / 200 of the cycle, as fine as the model's steps.
constexpr int kGridSteps = 200;
// The second pass tries every gap within this (the model's phase step) of a first-pass best.
constexpr double kRefineWindow = 1.0 / kGridSteps;
// Up to this many rows every split gets every order at once.
constexpr size_t kFewRows = 50;
// A squared error per row below this is rounding: exact data of several orders tie, and the
// fewest coefficients win.
constexpr double kLeastVariance = 1e-24;

double Aicc(size_t rows, double sse, int parameters) {
  const double n = static_cast<double>(rows);
  const double k = parameters + 1.0;  // and the variance
  if (n - k - 1 <= 0) return std::numeric_limits<double>::infinity();
  return n * std::log(std::max(sse / n, kLeastVariance)) + 2 * k + 2 * k * (k + 1) / (n - k - 1);
}

// Of two models the one with the lower AICc; when both are beyond the criterion (too few
// rows), the lower error; then the fewer parameters, then the lower d.
bool Better(const FittedModel& a, const FittedModel& b) {
  const bool finiteA = std::isfinite(a.aicc), finiteB = std::isfinite(b.aicc);
  if (finiteA != finiteB) return finiteA;
  const double va = finiteA ? a.aicc : a.sse, vb = finiteB ? b.aicc : b.sse;
  if (va != vb) return va < vb;
  if (a.parameters != b.parameters) return a.parameters < b.parameters;
  return a.discontinuity < b.discontinuity;
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SideText(Side side, double d) {
  return (side == Side::kBefore ? "at phases up to the discontinuity "
                                : "at phases after the discontinuity ") +
         FitNumberText(d);
}

class Search {
 public:
  Search(const FitRows& rows, const ModelSpec& modelSpec)
      : rows_(rows), modelSpec_(modelSpec), n_(rows.size()) {
    // What the splits of a searched d start from; a given d fits each side from its own rows.
    if (!modelSpec_.discontinuityGiven) {
      // Distinct phases of every prefix (grouped from the left) and suffix (from its first).
      prefixPhases_.assign(n_ + 1, 0);
      for (size_t k = 0, start = 0; k < n_; ++k) {
        const bool opens = k == 0 || rows_.phase[k] - rows_.phase[start] >= kPhaseResolution;
        if (opens) start = k;
        prefixPhases_[k + 1] = prefixPhases_[k] + (opens ? 1 : 0);
      }
      suffixPhases_.assign(n_ + 1, 0);
      for (size_t k = n_; k-- > 0;) {
        const double start = rows_.phase[k];
        const auto next =
            std::partition_point(rows_.phase.begin() + static_cast<long>(k), rows_.phase.end(),
                                 [&](double phi) { return phi - start < kPhaseResolution; });
        suffixPhases_[k] = 1 + suffixPhases_[static_cast<size_t>(next - rows_.phase.begin())];
      }
      // The factors of every prefix and suffix, so that a split's sides start from them.
      prefix_.resize(n_ + 1);
      for (size_t k = 0; k < n_; ++k) {
        prefix_[k + 1] = prefix_[k];
        prefix_[k + 1].Add(rows_.phase[k], rows_.delta[k], rows_.weight[k]);
      }
      suffix_.resize(n_ + 1);
      for (size_t k = n_; k-- > 0;) {
        suffix_[k] = suffix_[k + 1];
        suffix_[k].Add(rows_.phase[k], rows_.delta[k], rows_.weight[k]);
      }
    }
  }

  ModelSearch Run() {
    if (modelSpec_.discontinuityGiven) {
      GivenModel();
    } else {
      SearchedModels();
    }
    ModelSearch out;
    for (const auto& [key, model] : best_) out.compared.push_back(model);
    std::stable_sort(out.compared.begin(), out.compared.end(), Better);
    // A given d's sides are already exact fits of their own rows.
    out.best = modelSpec_.discontinuityGiven ? out.compared.front() : Exact(out.compared.front());
    out.compared.front() = out.best;
    return out;
  }

 private:
  using Key = std::pair<int, int>;  // the orders before and after; 0: no polynomial

  SideRows Rows(size_t from, size_t to) const {
    const auto part = [&](const std::vector<double>& v) {
      return std::span<const double>(v.data() + from, to - from);
    };
    return {part(rows_.phase), part(rows_.delta), part(rows_.weight)};
  }

  // The orders a side of `phases` distinct phases may take: a fixed one when the phases
  // can fix it; otherwise those with fewer coefficients than phases (or, for a given d, a
  // line through two phases).
  std::vector<int> Orders(int fixed, int phases, bool lenient) const {
    if (fixed > 0) return phases > fixed ? std::vector<int>{fixed} : std::vector<int>{};
    std::vector<int> orders;
    for (int o = 1; o <= kHighestOrder; ++o) {
      if (o + 1 < phases) orders.push_back(o);
    }
    if (orders.empty() && lenient && phases >= 2) orders.push_back(1);
    if (modelSpec_.highestOrders && orders.size() > 1)
      orders.erase(orders.begin(), orders.end() - 1);
    return orders;
  }

  static std::vector<SideSolution> SideFits(const SideRows& rows, Side side, double d,
                                            const std::vector<int>& orders, const RowFactor& factor,
                                            bool exact) {
    std::vector<SideSolution> fits;
    for (const int o : orders) fits.push_back(FitSide(rows, side, d, o, factor, exact));
    return fits;
  }

  void Offer(const FittedModel& m) {
    const Key key{m.before.order, m.after.order};
    const auto it = best_.find(key);
    if (it == best_.end() || Better(m, it->second)) best_[key] = m;
  }

  FittedModel Model(double d, size_t split, bool fitted, const SideSolution& a,
                    const SideSolution& b) const {
    FittedModel m;
    m.discontinuity = d;
    m.discontinuityFitted = fitted;
    m.split = split;
    m.gapLow = fitted ? rows_.phase[split - 1] : d;
    m.gapHigh = fitted ? rows_.phase[split] : d;
    m.before = a;
    m.after = b;
    m.sse = a.sse + b.sse;
    m.parameters = (a.order ? a.order + 1 : 0) + (b.order ? b.order + 1 : 0) + (fitted ? 1 : 0);
    m.aicc = Aicc(n_, m.sse, m.parameters);
    return m;
  }

  // Every pair of the sides' fits; the best of them.
  std::optional<FittedModel> OfferAll(double d, size_t split, bool fitted,
                                      const std::vector<SideSolution>& before,
                                      const std::vector<SideSolution>& after) {
    std::optional<FittedModel> best;
    for (const SideSolution& a : before) {
      if (!a.ok) continue;
      for (const SideSolution& b : after) {
        if (!b.ok) continue;
        const FittedModel m = Model(d, split, fitted, a, b);
        Offer(m);
        if (!best || Better(m, *best)) best = m;
      }
    }
    return best;
  }

  // The split of rows [0, k) from [k, n) at the middle of its gap, with every order each side
  // supports, or for a first look only with the highest (whose error is the least); the best
  // model of the split, if any.
  std::optional<FittedModel> TrySplit(size_t k, bool everyOrder) {
    if (k == 0 || k >= n_ || tried_.count(k)) return std::nullopt;
    if (everyOrder) tried_.insert(k);
    const double lo = rows_.phase[k - 1], hi = rows_.phase[k];
    if (!(lo < hi)) return std::nullopt;
    const double d = *AnimalFileReal(lo + (hi - lo) / 2);
    // Two phases so close that no stored value lies between them give no split.
    if (!(lo <= d && d < hi)) return std::nullopt;
    std::vector<int> a = Orders(modelSpec_.orderBefore, prefixPhases_[k], false);
    std::vector<int> b = Orders(modelSpec_.orderAfter, suffixPhases_[k], false);
    if (a.empty() || b.empty()) return std::nullopt;
    if (!everyOrder) a = {a.back()}, b = {b.back()};
    return OfferAll(d, k, true, SideFits(Rows(0, k), Side::kBefore, d, a, prefix_[k], false),
                    SideFits(Rows(k, n_), Side::kAfter, d, b, suffix_[k], false));
  }

  // The chosen model's sides fitted once more from factors of their own rows.
  FittedModel Exact(const FittedModel& m) const {
    const auto refit = [&](const SideSolution& s, size_t from, size_t to, Side side) {
      if (s.order == 0) return s;
      const SideRows part = Rows(from, to);
      const SideSolution exact =
          FitSide(part, side, m.discontinuity, s.order, FactorOf(part), true);
      return exact.ok ? exact : s;
    };
    return Model(m.discontinuity, m.split, m.discontinuityFitted,
                 refit(m.before, 0, m.split, Side::kBefore),
                 refit(m.after, m.split, n_, Side::kAfter));
  }

  void WithoutDiscontinuity() {
    // Delay only: every row before d = 1.
    const std::vector<int> a = Orders(modelSpec_.orderBefore, prefixPhases_[n_], false);
    if (!a.empty()) {
      OfferAll(1.0, n_, false, SideFits(Rows(0, n_), Side::kBefore, 1.0, a, prefix_[n_], false),
               {EmptySide(Rows(n_, n_), Side::kAfter)});
    }
    // Advance only: the rows at phase 0 lie at d = 0, where the model answers 0.
    const size_t zero = static_cast<size_t>(
        std::upper_bound(rows_.phase.begin(), rows_.phase.end(), 0.0) - rows_.phase.begin());
    const std::vector<int> b = Orders(modelSpec_.orderAfter, suffixPhases_[zero], false);
    if (!b.empty() && zero < n_) {
      OfferAll(0.0, zero, false, {EmptySide(Rows(0, zero), Side::kBefore)},
               SideFits(Rows(zero, n_), Side::kAfter, 0.0, b, suffix_[zero], false));
    }
  }

  size_t SplitAt(double d) const {
    return static_cast<size_t>(std::upper_bound(rows_.phase.begin(), rows_.phase.end(), d) -
                               rows_.phase.begin());
  }

  void SearchedModels() {
    const double lo = modelSpec_.searchLow, hi = modelSpec_.searchHigh;
    // A first look at about 200 candidates, then every gap, with every order, near the best
    // one and near the best one farther away. Few rows get every order at once: the highest
    // orders may leave them too few for the criterion.
    const bool everyOrder = n_ <= kFewRows;
    std::vector<FittedModel> looks;
    for (int g = 1; g < kGridSteps; ++g) {
      const double d = static_cast<double>(g) / kGridSteps;
      if (d < lo || d > hi) continue;
      if (const std::optional<FittedModel> m = TrySplit(SplitAt(d), everyOrder)) {
        looks.push_back(*m);
      }
    }
    std::stable_sort(looks.begin(), looks.end(), Better);
    std::vector<double> centres;
    for (const FittedModel& m : looks) {
      if (centres.size() == 2) break;
      if (centres.empty() || std::fabs(m.discontinuity - centres[0]) > 2 * kRefineWindow) {
        centres.push_back(m.discontinuity);
      }
    }
    for (const double centre : centres) {
      const double from = std::max(lo, centre - kRefineWindow);
      const double to = std::min(hi, centre + kRefineWindow);
      for (size_t k = std::max<size_t>(SplitAt(from), 1); k < n_ && rows_.phase[k - 1] <= to; ++k) {
        TrySplit(k, true);
      }
    }
    if (modelSpec_.withoutDiscontinuity) WithoutDiscontinuity();
    if (best_.empty()) {
      const int phases = prefixPhases_[n_];
      const int fixed = std::max(modelSpec_.orderBefore, modelSpec_.orderAfter);
      const int needed = fixed > 0 ? fixed + 1 : 3;
      throw FitError("the rows lie at " +
                     Count(static_cast<size_t>(phases), "distinct phase", "distinct phases") +
                     "; a fit needs at least " + std::to_string(needed) +
                     " (phases closer than 0.0025 count as one)");
    }
  }

  // The sides of a given d, each with the orders its phases support.
  std::vector<SideSolution> GivenSide(size_t from, size_t to, Side side, double d, int fixed) {
    const SideRows part = Rows(from, to);
    const int phases = DistinctPhases(part.phase);
    const std::vector<int> orders = Orders(fixed, phases, true);
    const int needed = fixed > 0 ? fixed + 1 : 2;
    if (orders.empty()) {
      const size_t count = to - from;
      if (count == 0) {
        throw FitError("no rows lie " + SideText(side, d) + "; a polynomial of order " +
                       std::to_string(needed - 1) + " needs rows at " + std::to_string(needed) +
                       " distinct phases");
      }
      throw FitError("the " + Count(count, "row", "rows") + " " + SideText(side, d) +
                     (count == 1 ? " lies at " : " lie at ") +
                     Count(static_cast<size_t>(phases), "distinct phase", "distinct phases") +
                     "; a polynomial of order " + std::to_string(needed - 1) + " needs " +
                     std::to_string(needed) + " (phases closer than 0.0025 count as one)");
    }
    std::vector<SideSolution> fits = SideFits(part, side, d, orders, FactorOf(part), true);
    if (std::none_of(fits.begin(), fits.end(), [](const SideSolution& s) { return s.ok; })) {
      throw FitError("the rows " + SideText(side, d) +
                     " lie too close together to fix a polynomial of order " +
                     std::to_string(orders.front()));
    }
    return fits;
  }

  void GivenModel() {
    const double d = modelSpec_.discontinuity;
    const size_t k = SplitAt(d);
    // At d = 0 the model answers 0 to a stimulus at phase 0 whatever the polynomial; at d = 1
    // no phase lies after d.
    const std::vector<SideSolution> before =
        d == 0.0 ? std::vector<SideSolution>{EmptySide(Rows(0, k), Side::kBefore)}
                 : GivenSide(0, k, Side::kBefore, d, modelSpec_.orderBefore);
    const std::vector<SideSolution> after =
        d == 1.0 ? std::vector<SideSolution>{EmptySide(Rows(k, n_), Side::kAfter)}
                 : GivenSide(k, n_, Side::kAfter, d, modelSpec_.orderAfter);
    OfferAll(d, k, false, before, after);
  }

  const FitRows& rows_;
  const ModelSpec& modelSpec_;
  size_t n_;
  std::vector<int> prefixPhases_, suffixPhases_;
  std::vector<RowFactor> prefix_, suffix_;
  std::set<size_t> tried_;
  std::map<Key, FittedModel> best_;
};

}  // namespace

int DistinctPhases(std::span<const double> sortedPhases) {
  int count = 0;
  double start = 0;
  for (size_t k = 0; k < sortedPhases.size(); ++k) {
    if (k == 0 || sortedPhases[k] - start >= kPhaseResolution) {
      start = sortedPhases[k];
      ++count;
    }
  }
  return count;
}

ModelSearch SearchModel(const FitRows& rows, const ModelSpec& modelSpec) {
  return Search(rows, modelSpec).Run();
}

double ModelStoredResponse(const FittedModel& m, double phi) {
  return phi <= m.discontinuity ? StoredSideResponse(m.before.coefficients, Side::kBefore, phi)
                                : StoredSideResponse(m.after.coefficients, Side::kAfter, phi);
}

}  // namespace chorvox
