// SPDX-License-Identifier: MIT
#pragma once
// The animal file TIERE.DAT: 64-byte records without header, at most 50 read.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/oscillator.h"
#include "platform/input_file.h"

namespace chorvox {

constexpr int kAnimalRecordBytes = 64;
constexpr int kMaxAnimals = 50;
using AnimalTable = std::array<AnimalRecord, kMaxAnimals + 1>;  // 1..50 used

// 6-byte real: decode, and encode to the nearest representable value (finite values only;
// magnitudes beyond the format's range are refused by returning false).
double DecodeReal6(const uint8_t* bytes);
bool EncodeReal6(double value, uint8_t* bytes);

AnimalRecord DecodeAnimalRecord(const uint8_t* bytes);
void EncodeAnimalRecord(const AnimalRecord& animal, uint8_t* bytes);
// The bytes of an animal file holding the animals in order.
std::string AnimalFileBytes(const std::vector<AnimalRecord>& animals);

// Reads the first 50 records into animals[1..]; returns the number of records in the file
// (which may exceed 50; 51 for a stream that goes on beyond them). Throws IoError when the
// file cannot be opened or read, or (kDataFile, the program's own TIERE.DAT) is not a
// regular file.
int ReadAnimalFile(const std::string& path, AnimalTable& animals,
                   InputKind kind = InputKind::kStream);

// Why the model cannot compute with an animal on its own (empty when it can): an empty
// number (it would read as "no animal"), cycle length 0 or above 32767 ms, a value that is
// not finite.
std::string AnimalProblem(const AnimalRecord& animal);
// Why two animals cannot form a pair (a cycle that would get 0 steps); empty when they can.
std::string PairProblem(const AnimalRecord& a, const AnimalRecord& b);

}  // namespace chorvox
