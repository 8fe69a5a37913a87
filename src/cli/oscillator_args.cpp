/*
 * Turns the text of an oscillator argument into an animal record, and two such records into a pair
 * ready for use. ResolveOscillatorArg tries the periodic forms first, so the animal file is read
 * only for a record number. MakePair then checks the records and builds the response tables; input
 * that either of them rejects ends in a UsageError.
 */
#include "cli/oscillator_args.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "cli/commands.h"
#include "model/animal_file.h"

namespace chorvox::cli {
namespace {

constexpr long kLongestPeriodicMs = 32767;
constexpr std::string_view kPeriodic = "periodic";

// A whole decimal number of digits only; false for anything else or a value past `limit`.
bool ParseWhole(std::string_view text, long limit, long& value) {
  // Nine digits at most stay below 2^31, so from_chars cannot overflow even a 32-bit long and its
  // result needs no check.
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value <= limit;
}

}  // namespace

AnimalRecord ResolveOscillatorArg(const std::string& arg, const std::string& animalsFile,
                                  bool allowBarePeriodic) {
  const std::string_view text = arg;
  if (text == kPeriodic) {
    if (!allowBarePeriodic) {
      throw UsageError("'periodic' needs its cycle length here, as periodic:MS");
    }
    return PeriodicAnimal(0);
  }
  if (text.substr(0, kPeriodic.size() + 1) == "periodic:") {
    long ms = 0;
    if (!ParseWhole(text.substr(kPeriodic.size() + 1), kLongestPeriodicMs, ms) || ms < 1) {
      throw UsageError("'" + arg + "': the periodic cycle length must be a whole number of 1.." +
                       std::to_string(kLongestPeriodicMs) + " ms");
    }
    return PeriodicAnimal(static_cast<uint16_t>(ms));
  }
  long number = 0;
  // Zero passes here and is refused by the range check below, while 2000000 already fails as
  // malformed.
  if (!ParseWhole(text, 1000000, number)) {
    throw UsageError("'" + arg + "' is neither a record number of the animal file nor periodic:MS");
  }
  AnimalTable animals;
  const int count = ReadAnimalFile(animalsFile, animals);
  const int usable = std::min(count, kMaxAnimals);
  if (usable == 0) throw UsageError(animalsFile + " holds no animal records");
  if (number < 1 || number > usable) {
    throw UsageError(animalsFile + " has no animal record " + arg + " (records 1.." +
                     std::to_string(usable) + ")");
  }
  // Record numbers index the table directly, without subtracting 1.
  return animals[static_cast<size_t>(number)];
}

OscillatorPair MakePair(const AnimalRecord& a, const AnimalRecord& b) {
  if (const std::string problem = AnimalProblem(a); !problem.empty()) {
    throw UsageError("oscillator A: " + problem);
  }
  if (const std::string problem = AnimalProblem(b); !problem.empty()) {
    throw UsageError("oscillator B: " + problem);
  }
  if (const std::string problem = PairProblem(a, b); !problem.empty()) throw UsageError(problem);
  OscillatorPair pair;
  // The pair is filled from index 1 too; the tables are built once both animals are in it.
  pair[1].animal = a;
  pair[2].animal = b;
  BuildResponseTables(pair);
  return pair;
}

}  // namespace chorvox::cli
