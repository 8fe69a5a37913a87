// SPDX-License-Identifier: MIT
#pragma once
// The arguments the batch commands share: numbers, the oscillators "--a A --b B" (each a
// 1-based record number of the animal file or "periodic:MS") and B's sweep range.
#include <cstdint>
#include <string>
#include <string_view>

#include "computations/sweep.h"
#include "model/oscillator.h"
#include "platform/outside_text.h"

namespace chorvox::cli {

// An echoed value as messages quote it: 'TEXT', printable and cut after 32 characters.
std::string Quoted(std::string_view text);

// An option's value in the one number syntax of platform/outside_text.h (decimal, an
// optional sign, no hexadecimal), or UsageError "OPTION: 'TEXT' is not a whole number of
// LO..HI" / "OPTION: 'TEXT' is not a number" with TEXT shown printable and cut short.
long long WholeOption(std::string_view option, const std::string& text, long long lo, long long hi);
double RealOption(std::string_view option, const std::string& text);

// The animal of an oscillator option (`option` names it in messages, "--a"); required. Throws
// UsageError for a malformed argument or an unknown record number, IoError when the animal
// file cannot be read. With barePeriodic, "periodic" alone gives a constant periodic
// oscillator of cycle length 0 (a sweep sets B's cycle length itself).
AnimalRecord OscillatorOption(std::string_view option, const std::string& value,
                              const std::string& animalsFile, bool barePeriodic = false);

// UsageError when the model cannot compute with the two animals.
void CheckPair(const AnimalRecord& a, const AnimalRecord& b);
// A pair with its response tables built; UsageError when the model cannot use it.
OscillatorPair MakePair(const AnimalRecord& a, const AnimalRecord& b);

// B's cycle length swept from minFactor to maxFactor times A's in `steps` steps.
struct SweepRange {
  double minFactor = 0;
  double maxFactor = 0;
  uint32_t steps = 0;
  SweepPlan plan;
};
// A factor left empty is the range dialog's default for the pair, as the dialog offers it.
// Both factors lie in 0.3..2 with the minimum below the maximum, and both ends of the sweep
// give pairs the model can compute with; else UsageError.
SweepRange ResolveSweepRange(const AnimalRecord& a, const AnimalRecord& b,
                             const std::string& minText, const std::string& maxText,
                             uint32_t steps);

}  // namespace chorvox::cli
