// SPDX-License-Identifier: MIT
#include "frontends/cli/args.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "model/animal_file.h"
#include "model/range_defaults.h"
#include "platform/cp437.h"

namespace chorvox::cli {
namespace {

// Turns the text of command-line options into checked numbers, animals, oscillator pairs and sweep
// ranges, and reports malformed values as UsageError. Whole-number options share one range check,
// after which their values are narrowed to the type the caller wants. Oscillator texts become
// animal records first; the records are then tested alone and as a pair before response tables are
// built or a sweep is planned. The one state kept between calls is the set of animal files already
// read.
constexpr long long kLastRecordNumber = 1000000;
constexpr std::string_view kPeriodic = "periodic";
constexpr long kMostSweepStepsOption = 100000;
constexpr long kMostJobs = 1024;
// Fits even a 32-bit long, so the step options can narrow a checked value without loss.
constexpr long long kMostSimulationSteps = 1'000'000'000;

struct AnimalFileRead {
  AnimalTable table{};
  int count = 0;
};

// Each animal file is read once in a run, so that a stream (a pipe, <(...)) serves --a and
// --b alike.
const AnimalFileRead& ReadAnimalsOnce(const std::string& path) {
  // References handed out stay valid because a std::map does not move its entries when others are
  // added. The key is the path as spelled, so two spellings of one file are read separately. If
  // reading throws, no entry is stored.
  static std::map<std::string, AnimalFileRead> read;
  if (const auto known = read.find(path); known != read.end()) return known->second;
  AnimalFileRead animals;
  animals.count = ReadAnimalFile(path, animals.table);
  return read.emplace(path, std::move(animals)).first->second;
}

}  // namespace

std::string Quoted(std::string_view text) {
  // Appended piece by piece: inlined into the option checks below, "'" + text + "'" makes
  // g++ 12 warn of an overlapping copy that cannot happen (-Wrestrict).
  std::string quoted(1, '\'');
  quoted += EchoToken(text);
  quoted += '\'';
  return quoted;
}

// Both limits are inclusive, and a syntax error and a value out of range give the same message.
// Callers rely on lo and hi to make their narrowing casts lossless, so widening a range means
// checking the cast too.
long long WholeOption(std::string_view option, const std::string& text, long long lo,
                      long long hi) {
  long long value = 0;
  if (!ParseWholeNumber(text, value) || value < lo || value > hi) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a whole number of " +
                     std::to_string(lo) + ".." + std::to_string(hi));
  }
  return value;
}

double RealOption(std::string_view option, const std::string& text) {
  double value = 0;
  if (!ParseRealNumber(text, value)) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a number");
  }
  return value;
}

// Only emptiness is tested, so an option given with an empty value counts as missing.
void RequireOption(const std::string& value, std::string_view option) {
  if (value.empty()) throw UsageError(std::string(option) + " is required");
}

long long CycleOption(const std::string& text) {
  return WholeOption("--cycle", text, 1, kLongestCycleMs);
}

std::string AnimalTextOption(std::string_view option, const std::string& utf8, bool required) {
  const std::string name(option);
  std::string cp437;
  if (required) RequireOption(utf8, option);
  if (!TryCp437(utf8, cp437)) {
    throw UsageError(name + ": " + Quoted(utf8) + " holds a character outside code page 437");
  }
  for (const char c : cp437) {
    // Plain char may be signed; without the cast, code page 437 bytes from 0x80 up would be
    // negative and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw UsageError(name + ": a control character is no part of a name");
    }
  }
  // Measured after conversion, where each character is one byte: an e with an acute accent takes
  // two bytes in UTF-8 but counts once here.
  if (cp437.size() > 3)
    throw UsageError(name + ": " + Quoted(utf8) + " is longer than 3 characters");
  return cp437;
}

std::string AnimalNumberOption(const std::string& utf8) {
  const std::string number = AnimalTextOption("--number", utf8, true);
  // A bare "C" is how the sweeps tell a periodic stimulus; an animal may not look like one.
  if (number == "C") throw UsageError("--number: 'C' is kept for constant periodic stimuli");
  return number;
}

// An empty optional stands for auto; 0 and 1 themselves are accepted as numbers.
std::optional<double> DiscontinuityOption(const std::string& text) {
  if (text == "auto") return std::nullopt;
  double d = 0;
  if (!ParseRealNumber(text, d) || d < 0 || d > 1) {
    throw UsageError("--discontinuity: " + Quoted(text) + " is neither auto nor a number in 0..1");
  }
  return d;
}

int ScaleOption(const std::string& text) {
  return static_cast<int>(WholeOption("--scale", text, 1, 8));
}

long SweepStepsOption(const std::string& text) {
  return text.empty() ? 200
                      : static_cast<long>(WholeOption("--steps", text, 1, kMostSweepStepsOption));
}

// 0 means the option was left empty; a typed value cannot produce it, since the accepted range
// starts at 1.
unsigned JobsOption(const std::string& text) {
  return text.empty() ? 0 : static_cast<unsigned>(WholeOption("--jobs", text, 1, kMostJobs));
}

long SimulationStepsOption(const std::string& text) {
  return static_cast<long>(WholeOption("--steps", text, 0, kMostSimulationSteps));
}

// Keeps the steps in the order given, duplicates included; the first bad one throws and discards
// the rest.
std::vector<long> SwitchStepsOption(std::string_view option,
                                    const std::vector<std::string>& texts) {
  std::vector<long> steps;
  for (const std::string& t : texts) {
    steps.push_back(static_cast<long>(WholeOption(option, t, 0, kMostSimulationSteps)));
  }
  return steps;
}

SweepKind SweepKindOption(const std::string& kind) {
  if (kind == "phase") return SweepKind::kPhase;
  if (kind == "cycle") return SweepKind::kCycle;
  if (kind == "oscillatorA") return SweepKind::kOscillatorA;
  if (kind == "oscillatorB") return SweepKind::kOscillatorB;
  throw UsageError("--kind: " + Quoted(kind) +
                   " is not one of phase, cycle, oscillatorA, oscillatorB");
}

AnimalRecord OscillatorOption(std::string_view option, const std::string& value,
                              const std::string& animalsFile, bool barePeriodic) {
  const std::string name(option);
  RequireOption(value, option);
  const std::string_view text = value;
  if (text == kPeriodic) {
    if (!barePeriodic) {
      throw UsageError(name + ": 'periodic' needs its cycle length here, as periodic:MS");
    }
    return PeriodicAnimal(0);
  }
  long long number = 0;
  // substr stops at the end of a shorter text, so such a text simply fails to match. For
  // "periodic:250" the part after the colon is "250".
  if (text.substr(0, kPeriodic.size() + 1) == "periodic:") {
    const std::string_view ms = text.substr(kPeriodic.size() + 1);
    if (ms.find('-') != std::string_view::npos || !ParseWholeNumber(ms, number) || number < 1 ||
        number > kLongestCycleMs) {
      throw UsageError(name + ": " + Quoted(value) +
                       ": the periodic cycle length must be a whole number of 1.." +
                       std::to_string(kLongestCycleMs) + " ms");
    }
    return PeriodicAnimal(static_cast<uint16_t>(number));
  }
  // Syntax is settled before the animal file is touched, so a mistyped value fails without reading
  // it. A plain 0 passes here and is refused below as an unknown record.
  if (text.find('-') != std::string_view::npos || !ParseWholeNumber(text, number) ||
      number > kLastRecordNumber) {
    throw UsageError(name + ": " + Quoted(value) +
                     " is neither a record number of the animal file nor periodic:MS");
  }
  const AnimalFileRead& animals = ReadAnimalsOnce(animalsFile);
  // Records counted beyond kMaxAnimals cannot be chosen.
  const int usable = std::min(animals.count, kMaxAnimals);
  const std::string file = Printable(animalsFile);
  if (usable == 0) throw UsageError(name + ": " + file + " holds no animal records");
  if (number < 1 || number > usable) {
    throw UsageError(name + ": " + file + " has no animal record " + value + " (records 1.." +
                     std::to_string(usable) + ")");
  }
  // The table is indexed by the 1-based record number itself, so no 1 is subtracted.
  return animals.table[static_cast<size_t>(number)];
}

// Each animal is tested alone first, so PairProblem only sees two that passed, and the message
// names the oscillator at fault.
void CheckPair(const AnimalRecord& a, const AnimalRecord& b) {
  if (const std::string problem = AnimalProblem(a); !problem.empty()) {
    throw UsageError("oscillator A: " + problem);
  }
  if (const std::string problem = AnimalProblem(b); !problem.empty()) {
    throw UsageError("oscillator B: " + problem);
  }
  if (const std::string problem = PairProblem(a, b); !problem.empty()) throw UsageError(problem);
}

OscillatorPair MakePair(const AnimalRecord& a, const AnimalRecord& b) {
  CheckPair(a, b);
  // A sits in slot 1 and B in slot 2. Both must be in place before the response tables are built
  // from them.
  OscillatorPair pair;
  pair[1].animal = a;
  pair[2].animal = b;
  BuildResponseTables(pair);
  return pair;
}

SweepRange ResolveSweepRange(const AnimalRecord& a, const AnimalRecord& b,
                             const std::string& minText, const std::string& maxText,
                             uint32_t steps) {
  SweepRange range;
  range.steps = steps;
  // The 0 for an empty text is a placeholder, replaced by the default below before the range is
  // checked.
  range.minFactor = minText.empty() ? 0 : RealOption("--min", minText);
  range.maxFactor = maxText.empty() ? 0 : RealOption("--max", maxText);
  // B is tested as SweptB returns it, not as passed in, because a bare "periodic" leaves its cycle
  // length at 0. This comes before the defaults are computed from the pair.
  CheckPair(a, SweptB(a, b));
  if (minText.empty() || maxText.empty()) {
    const RangeDefaults d = ComputeRangeDefaults(a, b);
    if (minText.empty()) range.minFactor = OfferedFactor(d.minFactor);
    if (maxText.empty()) range.maxFactor = OfferedFactor(d.maxFactor);
  }
  // Written as a negated conjunction so that a NaN factor, which fails every comparison, is
  // refused too.
  if (!(range.minFactor >= kSmallestFactor && range.maxFactor <= kLargestFactor &&
        range.minFactor < range.maxFactor)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "--min and --max must lie in 0.3..2 with --min below --max (they are %g and %g)",
                  range.minFactor, range.maxFactor);
    throw UsageError(text);
  }
  range.plan = PlanSweep(a.cycleLength, range.minFactor, range.maxFactor, steps);
  // Both ends of the sweep must give pairs the model can compute with.
  const uint32_t lastLength = range.plan.cMin + uint32_t{range.plan.dC} * range.plan.columns;
  if (lastLength > 65535) throw UsageError("the sweep would pass B's longest cycle of 65535 ms");
  // Copies of B that differ from it only in cycle length; B's own length plays no part in these
  // two checks.
  AnimalRecord shortest = b, longest = b;
  shortest.cycleLength = range.plan.cMin;
  longest.cycleLength = static_cast<uint16_t>(lastLength);
  CheckPair(a, shortest);
  CheckPair(a, longest);
  return range;
}

}  // namespace chorvox::cli
