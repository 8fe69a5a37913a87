// SPDX-License-Identifier: MIT
#include "computations/coupling_iteration.h"

#include <bit>
#include <cmath>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chorvox {
namespace {

// p ln p for p = c / L, for every cycle length L in 1..200 and count c in 1..L, built once.
// Each term is the same expression a direct sum would evaluate, so entropies stay identical.
class PLogPTable {
 public:
  PLogPTable() {
    for (int l = 1; l <= kMaxPhaseSteps; ++l) {
      for (int c = 1; c <= l; ++c) {
        const double p = static_cast<double>(c) / static_cast<double>(l);
        terms_[Offset(l) + static_cast<size_t>(c)] = p * std::log(p);
      }
    }
  }
  const double* Row(int l) const { return &terms_[Offset(l)]; }

 private:
  static size_t Offset(int l) { return static_cast<size_t>(l) * static_cast<size_t>(l - 1) / 2; }
  std::array<double, kMaxPhaseSteps*(kMaxPhaseSteps + 1) / 2 + 1> terms_{};
};

const PLogPTable& PLogP() {
  static const PLogPTable table;
  return table;
}

// Occupied steps as a bit set, visited in ascending order.
struct StepSet {
  std::array<uint64_t, 4> words{};
  void Add(int s) { words[static_cast<size_t>(s >> 6)] |= uint64_t{1} << (s & 63); }
  template <typename F>
  void ForEach(F&& f) const {
    for (size_t w = 0; w < words.size(); ++w) {
      for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
        f(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
      }
    }
  }
};

constexpr size_t kPaddedSteps = 208;  // 200 steps in whole 16-entry vectors

// The steps with a non-zero count.
StepSet OccupiedSteps(const uint16_t* counts) {
  StepSet set;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (size_t k = 0; k < kPaddedSteps; k += 16) {
    const __m128i lo =
        _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(counts + k)), zero);
    const __m128i hi =
        _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(counts + k + 8)), zero);
    const auto empty = static_cast<uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
    const uint64_t bits = ~empty & 0xFFFF;
    set.words[k >> 6] |= bits << (k & 63);
  }
#else
  for (size_t k = 0; k < kMaxPhaseSteps; ++k) {
    if (counts[k] != 0) set.Add(static_cast<int>(k));
  }
#endif
  return set;
}

// The marked steps (marks are 0 or 1) and how many there are; each mark is added to the
// step's count in `reached` and then cleared.
StepSet TakeMarkedSteps(uint8_t* marks, uint8_t* reached, int& count) {
  StepSet set;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  for (size_t k = 0; k < kPaddedSteps; k += 16) {
    auto* at = reinterpret_cast<__m128i*>(marks + k);
    auto* total = reinterpret_cast<__m128i*>(reached + k);
    const __m128i v = _mm_load_si128(at);
    const auto empty = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    set.words[k >> 6] |= (~empty & 0xFFFF) << (k & 63);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
    _mm_store_si128(total, _mm_add_epi8(_mm_load_si128(total), v));
    _mm_store_si128(at, zero);
  }
  count = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#else
  count = 0;
  for (size_t k = 0; k < kMaxPhaseSteps; ++k) {
    if (marks[k] != 0) {
      set.Add(static_cast<int>(k));
      ++count;
      ++reached[k];
      marks[k] = 0;
    }
  }
#endif
  return set;
}

}  // namespace

// The trajectories are followed as occupancy counts per step: all trajectories on one step
// share their future, so mapping the occupied steps once per iteration gives the same counts,
// attraction and entropy as mapping every trajectory.
void IterateCouplingMap(const OscillatorPair& pair, uint8_t iterated, LastReached& lastReached,
                        EntropyTable& entropy, int16_t& iterationsToEquilibrium) {
  lastReached.fill(0);
  std::array<uint8_t, kMaxPhaseSteps> successor;
  // Trajectories per step after the current iteration, and after the next one; padded for
  // whole vectors.
  alignas(16) std::array<uint16_t, kPaddedSteps> countA{};
  alignas(16) std::array<uint16_t, kPaddedSteps> countB{};
  uint16_t* count = countA.data();
  uint16_t* arriving = countB.data();
  // Iteration 1 maps the one trajectory that starts on every step while it tabulates the map.
  const int lx = ForEachCouplingStep(pair, iterated, [&](int s, int u) {
    successor[static_cast<size_t>(s)] = static_cast<uint8_t>(u);
    ++count[u];
  });
  StepSet occupied = OccupiedSteps(count);
  const double* plogp = lx > 0 ? PLogP().Row(lx) : nullptr;

  double change = 1.0;
  double previous = 0.0;
  int n = 1;
  for (;;) {
    // One pass over the occupied steps: their attraction and entropy term, and where their
    // trajectories land in the next iteration (unused when this one turns out the last).
    double sum = 0.0;
    occupied.ForEach([&](int u) {
      const uint16_t c = count[u];
      count[u] = 0;
      lastReached[static_cast<size_t>(u)] = static_cast<uint16_t>(n);
      sum += plogp[c];
      const unsigned v = successor[static_cast<size_t>(u)];
      arriving[v] = static_cast<uint16_t>(arriving[v] + c);
    });
    const double h = sum == 0.0 ? 0.0 : -sum;
    entropy[static_cast<size_t>(n)] = h;
    if (n > 1) change = std::fabs(h - previous);
    previous = h;
    if (n == kMaxIterations || EntropySettled(change)) break;
    ++n;
    std::swap(count, arriving);
    occupied = OccupiedSteps(count);
  }
  iterationsToEquilibrium = static_cast<int16_t>(n - 1);
}

// Without the entropies only the occupied steps are followed, and the stop rule is read off
// their number. Iteration n occupies the image f^n(S) of all steps S; since f(S) lies in S,
// each image lies in the one before. Between two iterations the counts either only move to
// other steps (the multiset of counts, and so the exact entropy, stays the same; the computed
// sums differ by rounding alone, far below kEquilibriumChange) or some occupied steps merge,
// which lowers the entropy by at least that of merging two single trajectories,
// 2 ln 2 / L >= 2 ln 2 / 200 > kEquilibriumChange. So the entropy has settled exactly when
// the number of occupied steps stayed the same.
void IterateToEquilibrium(const OscillatorPair& pair, uint8_t iterated, LastReached& lastReached,
                          int16_t& iterationsToEquilibrium) {
  static_assert(2 * 0.69314718055994531 / kMaxPhaseSteps > kEquilibriumChange);
  std::array<uint8_t, kMaxPhaseSteps> successor;
  // The steps occupied after the current iteration, and after the next one.
  alignas(16) std::array<uint8_t, kPaddedSteps> marksA{};
  alignas(16) std::array<uint8_t, kPaddedSteps> marksB{};
  uint8_t* current = marksA.data();
  uint8_t* next = marksB.data();
  // The iterations that occupied each step. The images are nested, so a step occupied by
  // m iterations was last reached in iteration m.
  alignas(16) std::array<uint8_t, kPaddedSteps> reached{};
  ForEachCouplingStep(pair, iterated, [&](int s, int u) {
    successor[static_cast<size_t>(s)] = static_cast<uint8_t>(u);
    current[u] = 1;
  });
  int occupiedCount = 0;
  StepSet occupied = TakeMarkedSteps(current, reached.data(), occupiedCount);
  int previousCount = -1;
  int n = 1;
  while (n < kMaxIterations && occupiedCount != previousCount) {
    previousCount = occupiedCount;
    occupied.ForEach([&](int u) { next[successor[static_cast<size_t>(u)]] = 1; });
    std::swap(current, next);
    ++n;
    occupied = TakeMarkedSteps(current, reached.data(), occupiedCount);
  }
  std::copy_n(reached.begin(), kMaxPhaseSteps, lastReached.begin());
  iterationsToEquilibrium = static_cast<int16_t>(n - 1);
}

}  // namespace chorvox
