// SPDX-License-Identifier: MIT
#pragma once
// The arguments the batch commands share: numbers, the oscillators "--a A --b B" (each a
// 1-based record number of the animal file or "periodic:MS") and B's sweep range. The Python
// module checks its arguments with the same functions, so that both refuse alike.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "computations/sweep.h"
#include "model/oscillator.h"
#include "platform/outside_text.h"

namespace chorvox::cli {

// Thrown for a bad argument; the message is one line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An echoed value as messages quote it: 'TEXT', printable and cut after 32 characters.
std::string Quoted(std::string_view text);

// An option's value in the one number syntax of platform/outside_text.h (decimal, an
// optional sign, no hexadecimal), or UsageError "OPTION: 'TEXT' is not a whole number of
// LO..HI" / "OPTION: 'TEXT' is not a number" with TEXT shown printable and cut short.
long long WholeOption(std::string_view option, const std::string& text, long long lo, long long hi);
double RealOption(std::string_view option, const std::string& text);

// UsageError "OPTION is required" when the value is empty.
void RequireOption(const std::string& value, std::string_view option);

// A cycle length in ms, as the animal file and periodic stimuli take it: 1..32767.
constexpr long long kLongestCycleMs = 32767;
// --cycle MS: 1..32767.
long long CycleOption(const std::string& text);

// An animal's number or intensity as an option gives it (UTF-8): at most 3 characters of code
// page 437 and no control character; UsageError otherwise, and when `required` and empty.
std::string AnimalTextOption(std::string_view option, const std::string& utf8, bool required);
// --number of a new animal: a required text that is not "C", which marks periodic stimuli.
std::string AnimalNumberOption(const std::string& utf8);
// --discontinuity: "auto" (none: the fit finds it) or a number in 0..1.
std::optional<double> DiscontinuityOption(const std::string& text);

// --scale of a picture: 1..8 pixels per screen pixel.
int ScaleOption(const std::string& text);

// `chorvox sweep`'s --steps, 1..100000 (default 200), and --jobs, 1..1024 (0 when not given:
// DefaultSweepJobs of the plan).
long SweepStepsOption(const std::string& text);
unsigned JobsOption(const std::string& text);
// `chorvox simulate`'s --steps and the steps of its coupling switches: 0..1000000000.
long SimulationStepsOption(const std::string& text);
std::vector<long> SwitchStepsOption(std::string_view option, const std::vector<std::string>& texts);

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

// The kind of a sweep by its name: phase, cycle, oscillatorA or oscillatorB.
SweepKind SweepKindOption(const std::string& kind);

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
