#include "coupling/coupling_iteration.h"

#include <bit>
#include <cmath>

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
  std::array<uint16_t, kMaxPhaseSteps> count{};
  std::array<uint16_t, kMaxPhaseSteps> nextCount{};
  StepSet occupied;
  for (int s = 0; s < lx; ++s) {
    successor[static_cast<size_t>(s)] =
        static_cast<uint8_t>(CouplingSuccessor(x.response, lx, y.response, ly, s));
    count[static_cast<size_t>(s)] = 1;
    occupied.Add(s);
  }
  const double* plogp = lx > 0 ? PLogP().Row(lx) : nullptr;

  double change = 1.0;
  double previous = 0.0;
  int n = 0;
  do {
    ++n;
    StepSet next;
    occupied.ForEach([&](int s) {
      const uint8_t u = successor[static_cast<size_t>(s)];
      nextCount[u] = static_cast<uint16_t>(nextCount[u] + count[static_cast<size_t>(s)]);
      count[static_cast<size_t>(s)] = 0;
      next.Add(u);
    });
    double sum = 0.0;
    next.ForEach([&](int u) {
      lastReached[static_cast<size_t>(u)] = static_cast<uint16_t>(n);
      sum += plogp[nextCount[static_cast<size_t>(u)]];
    });
    const double h = sum == 0.0 ? 0.0 : -sum;
    entropy[static_cast<size_t>(n)] = h;
    if (n > 1) change = std::fabs(h - previous);
    previous = h;
    count.swap(nextCount);
    occupied = next;
  } while (n < kMaxIterations && !EntropySettled(change));
  iterationsToEquilibrium = static_cast<int16_t>(n - 1);
}

}  // namespace chorvox
