#pragma once
// The default sweep range offered for a pair of animals before the user edits it.
#include <cstdint>

#include "model/oscillator.h"

namespace chorvox {

struct RangeDefaults {
  double minFactor = 0.3;
  double maxFactor = 2.0;
  uint16_t steps = 200;
};

// animals[0] = A, animals[1] = B; a periodic B ("C") takes A's cycle length here.
RangeDefaults ComputeRangeDefaults(const AnimalRecord& a, const AnimalRecord& b);
// The same from a pair whose tables are built (B's cycle length already A's when periodic).
RangeDefaults RangeDefaultsFromTables(const OscillatorPair& pair, bool periodicB);

}  // namespace chorvox
