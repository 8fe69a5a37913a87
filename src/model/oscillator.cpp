#include "model/oscillator.h"

#include <algorithm>

namespace chorvox {
namespace {

// a0 + a1 phi + (a2 phi) phi + ((a3 phi) phi) phi, summed in exactly this order.
double Polynomial(const std::array<double, 4>& c, double phi) {
  double sum = c[0];
  sum += c[1] * phi;
  sum += (c[2] * phi) * phi;
  sum += ((c[3] * phi) * phi) * phi;
  return sum;
}

// Steps of a cycle against the pair's longest one. A pair the model cannot compute with
// (zero or negative longest, a cycle too short to get one step) still gets 1..200 steps,
// so no table index ever leaves its bounds; the choosers refuse such pairs beforehand.
int CycleStepsOf(double ratio) {
  if (!(ratio > 0.0)) return 1;
  if (ratio >= 1.0) return kMaxPhaseSteps;
  return static_cast<int>(
      std::clamp<long long>(Nearest(ratio * kMaxPhaseSteps), 1, kMaxPhaseSteps));
}

}  // namespace

void BuildResponseTables(OscillatorPair& pair) {
  int16_t longest = 0;
  for (int i = 1; i <= 2; ++i) {
    if (static_cast<int>(pair[i].animal.cycleLength) > longest) {
      longest = static_cast<int16_t>(pair[i].animal.cycleLength);
    }
  }
  for (int i = 1; i <= 2; ++i) BuildResponseTable(pair[i], longest);
}

void BuildResponseTable(Oscillator& oscillator, int16_t longest) {
  const AnimalRecord& animal = oscillator.animal;
  const double d = animal.discontinuity;
  const double ratio = longest > 0 ? static_cast<double>(animal.cycleLength) / longest : 0.0;

  std::fill(oscillator.response.begin() + 1, oscillator.response.end(), uint16_t{0});
  const int steps = CycleStepsOf(ratio);
  oscillator.cycleSteps = static_cast<int16_t>(steps);
  // A discontinuity outside 0..1 (or not a number) keeps the jump inside the cycle.
  const double jump = static_cast<double>(steps) * d;
  oscillator.jumpStep =
      jump >= 0 ? static_cast<uint16_t>(Nearest(std::min(jump, static_cast<double>(steps)))) : 0;

  const double step = 1.0 / steps;
  for (int s = 0; s < steps; ++s) {
    const double phi = s * step;
    double delta;
    if (phi <= d) {
      delta = Polynomial(animal.prcBefore, phi);
      if (delta < 0) delta = 0;
    } else {
      delta = Polynomial(animal.prcAfter, phi);
      if (delta > 0) delta = 0;
    }
    double t = (1 - phi) + delta;
    if (!(t >= 0)) t = 0;  // a value that is not a number counts as an immediate call
    const double scaled = (t * ratio) * kMaxPhaseSteps;
    long long r = scaled < 65536.0 ? Nearest(scaled) : steps;
    if (r > steps) r = steps;
    oscillator.response[static_cast<size_t>(s)] = static_cast<uint16_t>(r);
  }
}

uint8_t OtherOscillator(uint8_t i) {
  return i == 1 ? 2 : 1;
}

void ClearAnimal(AnimalRecord& animal) {
  animal = AnimalRecord{};
}

AnimalRecord PeriodicAnimal(uint16_t cycleLength) {
  AnimalRecord animal;
  animal.number.assign(1, 'C');
  animal.intensity.assign(1, 'C');
  animal.cycleLength = cycleLength;
  animal.discontinuity = 1.0;
  return animal;
}

}  // namespace chorvox
