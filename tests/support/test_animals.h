// SPDX-License-Identifier: MIT
#pragma once
// The tests' own animal table: tests/support/animals.csv, made into TIERE.DAT by the build
// beside the shipped help file. Tests of screens and analyses take their animals from here,
// so that editing the shipped animals changes no test that is not about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "model/animal_file.h"
#include "model/oscillator.h"

namespace chorvox::testing {

inline std::filesystem::path TestDataDir() {
  return CHORVOX_TEST_DATA_DIR;
}
inline std::string TestAnimalFile() {
  return (TestDataDir() / "TIERE.DAT").string();
}

// Records 1.. of the tests' animal file; throws (failing the test) when the build did not
// make it, rather than letting a test pass without its data.
inline AnimalTable TestAnimals(int* count = nullptr) {
  AnimalTable animals{};
  const int n = ReadAnimalFile(TestAnimalFile(), animals);
  if (count != nullptr) *count = n;
  return animals;
}

inline AnimalPair TestAnimalPair(int a, int b) {
  int count = 0;
  const AnimalTable table = TestAnimals(&count);
  EXPECT_GE(count, std::max(a, b)) << TestAnimalFile();
  return {table[static_cast<size_t>(a)], table[static_cast<size_t>(b)]};
}

// Records a and b as a pair with its response tables built. Records 1, 2 and 4 are animal 1
// at 60 and 70 dB (2520 and 2540 ms) and animal 2 at 65 dB (4000 ms).
inline OscillatorPair TestPair(int a, int b) {
  const AnimalPair animals = TestAnimalPair(a, b);
  OscillatorPair pair;
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  BuildResponseTables(pair);
  return pair;
}

}  // namespace chorvox::testing
