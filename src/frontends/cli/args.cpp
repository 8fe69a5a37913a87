// SPDX-License-Identifier: MIT
#include "frontends/cli/args.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "frontends/cli/commands.h"
#include "model/animal_file.h"
#include "model/range_defaults.h"

namespace chorvox::cli {
namespace {

constexpr long long kLongestPeriodicMs = 32767;
constexpr long long kLastRecordNumber = 1000000;
constexpr std::string_view kPeriodic = "periodic";

struct AnimalFileRead {
  AnimalTable table{};
  int count = 0;
};

// Each animal file is read once in a run, so that a stream (a pipe, <(...)) serves --a and
// --b alike.
const AnimalFileRead& ReadAnimalsOnce(const std::string& path) {
  static std::map<std::string, AnimalFileRead> read;
  if (const auto known = read.find(path); known != read.end()) return known->second;
  AnimalFileRead animals;
  animals.count = ReadAnimalFile(path, animals.table);
  return read.emplace(path, std::move(animals)).first->second;
}

}  // namespace

std::string Quoted(std::string_view text) {
  return "'" + EchoToken(text) + "'";
}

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

AnimalRecord OscillatorOption(std::string_view option, const std::string& value,
                              const std::string& animalsFile, bool barePeriodic) {
  const std::string name(option);
  if (value.empty()) throw UsageError(name + " is required");
  const std::string_view text = value;
  if (text == kPeriodic) {
    if (!barePeriodic) {
      throw UsageError(name + ": 'periodic' needs its cycle length here, as periodic:MS");
    }
    return PeriodicAnimal(0);
  }
  long long number = 0;
  if (text.substr(0, kPeriodic.size() + 1) == "periodic:") {
    const std::string_view ms = text.substr(kPeriodic.size() + 1);
    if (ms.find('-') != std::string_view::npos || !ParseWholeNumber(ms, number) || number < 1 ||
        number > kLongestPeriodicMs) {
      throw UsageError(name + ": " + Quoted(value) +
                       ": the periodic cycle length must be a whole number of 1.." +
                       std::to_string(kLongestPeriodicMs) + " ms");
    }
    return PeriodicAnimal(static_cast<uint16_t>(number));
  }
  if (text.find('-') != std::string_view::npos || !ParseWholeNumber(text, number) ||
      number > kLastRecordNumber) {
    throw UsageError(name + ": " + Quoted(value) +
                     " is neither a record number of the animal file nor periodic:MS");
  }
  const AnimalFileRead& animals = ReadAnimalsOnce(animalsFile);
  const int usable = std::min(animals.count, kMaxAnimals);
  const std::string file = Printable(animalsFile);
  if (usable == 0) throw UsageError(name + ": " + file + " holds no animal records");
  if (number < 1 || number > usable) {
    throw UsageError(name + ": " + file + " has no animal record " + value + " (records 1.." +
                     std::to_string(usable) + ")");
  }
  return animals.table[static_cast<size_t>(number)];
}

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
  range.minFactor = minText.empty() ? 0 : RealOption("--min", minText);
  range.maxFactor = maxText.empty() ? 0 : RealOption("--max", maxText);
  CheckPair(a, SweptB(a, b));
  if (minText.empty() || maxText.empty()) {
    const RangeDefaults d = ComputeRangeDefaults(a, b);
    if (minText.empty()) range.minFactor = OfferedFactor(d.minFactor);
    if (maxText.empty()) range.maxFactor = OfferedFactor(d.maxFactor);
  }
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
  AnimalRecord shortest = b, longest = b;
  shortest.cycleLength = range.plan.cMin;
  longest.cycleLength = static_cast<uint16_t>(lastLength);
  CheckPair(a, shortest);
  CheckPair(a, longest);
  return range;
}

}  // namespace chorvox::cli
