#include "coupling/coupling_iteration.h"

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

}  // namespace

// The trajectories are followed as occupancy counts per step: all trajectories on one step
// share their future, so mapping the occupied steps once per iteration gives the same counts,
// attraction and entropy as mapping every trajectory.
void IterateCouplingMap(const OscillatorPair& pair, uint8_t iterated, LastReached& lastReached,
                        EntropyTable& entropy, int16_t& iterationsToEquilibrium) {
  const int xi = iterated == 2 ? 2 : 1;
  const Oscillator& x = pair[xi];
  const Oscillator& y = pair[OtherOscillator(static_cast<uint8_t>(xi))];
  const int lx = UsedSteps(x.cycleSteps);
  const int ly = UsedSteps(y.cycleSteps);

  lastReached.fill(0);
  std::array<uint8_t, kMaxPhaseSteps> successor{};
  // Trajectories per step, now and after the current iteration; padded for whole vectors.
  alignas(16) std::array<uint16_t, kPaddedSteps> countA{};
  alignas(16) std::array<uint16_t, kPaddedSteps> countB{};
  uint16_t* count = countA.data();
  uint16_t* arriving = countB.data();
  // Iteration 1 maps the one trajectory that starts on every step while it tabulates the map.
  for (int s = 0; s < lx; ++s) {
    const int u = CouplingSuccessor(x.response, lx, y.response, ly, s);
    successor[static_cast<size_t>(s)] = static_cast<uint8_t>(u);
    ++arriving[u];
  }
  const double* plogp = lx > 0 ? PLogP().Row(lx) : nullptr;

  double change = 1.0;
  double previous = 0.0;
  int n = 1;
  for (;;) {
    const StepSet occupied = OccupiedSteps(arriving);
    double sum = 0.0;
    occupied.ForEach([&](int u) {
      lastReached[static_cast<size_t>(u)] = static_cast<uint16_t>(n);
      sum += plogp[arriving[u]];
    });
    std::swap(count, arriving);
    const double h = sum == 0.0 ? 0.0 : -sum;
    entropy[static_cast<size_t>(n)] = h;
    if (n > 1) change = std::fabs(h - previous);
    previous = h;
    if (n == kMaxIterations || EntropySettled(change)) break;
    ++n;
    occupied.ForEach([&](int s) {
      const unsigned u = successor[static_cast<size_t>(s)];
      arriving[u] = static_cast<uint16_t>(arriving[u] + count[s]);
      count[s] = 0;
    });
  }
  iterationsToEquilibrium = static_cast<int16_t>(n - 1);
}

}  // namespace chorvox
