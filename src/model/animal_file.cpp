// SPDX-License-Identifier: MIT
#include "model/animal_file.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/input_file.h"

namespace chorvox {
namespace {

// Converts animals between memory and 64-byte records, and judges whether the model can use them.
// Both readers fetch at most fifty records and pass the bytes to DecodeOfferedAnimals, which
// decodes the whole ones and describes the file's size in an AnimalFileShape. AnimalFileNotes
// turns that shape into messages. Decoding checks no values, so a record read from a file needs
// AnimalProblem, and two of them PairProblem, before they are computed with.
constexpr int kFractionBits = 39;
// An exponent byte of 129 means 2^0, 1 means 2^-128 and 255 means 2^126; 0 is kept for the value
// zero.
constexpr int kExponentBias = 129;

std::string ReadText(const uint8_t* bytes) {
  // The field is a length byte and three characters; a larger length byte must not read on into
  // the next field.
  const int length = std::min<int>(bytes[0], 3);
  return std::string(reinterpret_cast<const char*>(bytes + 1), static_cast<size_t>(length));
}

// Longer texts are cut to three characters. Bytes after a shorter one are not written, so the
// caller clears the record first.
void WriteText(const std::string& text, uint8_t* bytes) {
  const size_t length = std::min<size_t>(text.size(), 3);
  bytes[0] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes[1 + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

// Byte 0 is the exponent, bytes 1 to 4 the low fraction bits, lowest first, and byte 5 the top
// seven bits under the sign. Bytes 81 00 00 00 00 C0 (hex) give exponent 129 and fraction 2^38, so
// the mantissa is 1.5 and the value -1.5.
double DecodeReal6(const uint8_t* bytes) {
  const int exponent = bytes[0];
  // Fraction and sign are ignored here, so there is no negative zero.
  if (exponent == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  fraction |= static_cast<uint64_t>(bytes[5] & 0x7F) << 32;
  const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits);
  const double value = std::ldexp(mantissa, exponent - kExponentBias);
  return (bytes[5] & 0x80) ? -value : value;
}

bool EncodeReal6(double value, uint8_t* bytes) {
  // Cleared first, so that zero, a refused value and one rounded down to zero all leave six zero
  // bytes.
  std::fill(bytes, bytes + 6, uint8_t{0});
  if (!std::isfinite(value)) return false;
  if (value == 0.0) return true;
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  int e2 = 0;
  const double m = std::frexp(magnitude, &e2);  // magnitude = m 2^e2, 0.5 <= m < 1
  // frexp gives a mantissa from 0.5 up to 1 but the format wants 1 up to 2, hence the -1: 1.5
  // comes as 0.75 and 2^1 and gets exponent 129.
  int exponent = e2 - 1 + kExponentBias;
  // 2m - 1 in [0, 1) scaled to the 39-bit fraction, rounded half to even.
  double fraction = std::nearbyint(std::ldexp(2.0 * m - 1.0, kFractionBits));
  // Rounding can reach 2^39, which does not fit the fraction. A value just below 2 then becomes
  // exactly 2, with exponent 130. This must precede the range checks, since the carry can push the
  // exponent to 256.
  if (fraction >= std::ldexp(1.0, kFractionBits)) {
    fraction = 0;
    ++exponent;
  }
  if (exponent > 255) return false;
  if (exponent < 1) {
    // Below the smallest magnitude 2^-128 (there are no subnormals): the nearer of 0 and it.
    if (magnitude < std::ldexp(1.0, -kExponentBias)) return true;
    // From 2^-129, half the smallest magnitude, values are raised to 2^-128.
    exponent = 1;
    fraction = 0;
  }
  const auto f = static_cast<uint64_t>(fraction);
  bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) bytes[i] = static_cast<uint8_t>(f >> (8 * (i - 1)));
  bytes[5] = static_cast<uint8_t>(((f >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return true;
}

// Reads 64 bytes: number at 0, intensity at 4, cycle length at 8, discontinuity at 10, then four
// reals each at 16 and 40. EncodeAnimalRecord must keep the same offsets.
AnimalRecord DecodeAnimalRecord(const uint8_t* bytes) {
  AnimalRecord animal;
  animal.number = ReadText(bytes);
  animal.intensity = ReadText(bytes + 4);
  // Low byte first: E8 03 (hex) is 1000.
  animal.cycleLength = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  animal.discontinuity = DecodeReal6(bytes + 10);
  for (int k = 0; k < 4; ++k) {
    animal.prcBefore[static_cast<size_t>(k)] = DecodeReal6(bytes + 16 + 6 * k);
    animal.prcAfter[static_cast<size_t>(k)] = DecodeReal6(bytes + 40 + 6 * k);
  }
  return animal;
}

void EncodeAnimalRecord(const AnimalRecord& animal, uint8_t* bytes) {
  // Bytes behind short texts would otherwise keep whatever the buffer held.
  std::fill(bytes, bytes + kAnimalRecordBytes, uint8_t{0});
  WriteText(animal.number, bytes);
  WriteText(animal.intensity, bytes + 4);
  bytes[8] = static_cast<uint8_t>(animal.cycleLength & 0xFF);
  bytes[9] = static_cast<uint8_t>(animal.cycleLength >> 8);
  EncodeReal6(animal.discontinuity, bytes + 10);
  for (int k = 0; k < 4; ++k) {
    EncodeReal6(animal.prcBefore[static_cast<size_t>(k)], bytes + 16 + 6 * k);
    EncodeReal6(animal.prcAfter[static_cast<size_t>(k)], bytes + 40 + 6 * k);
  }
}

std::string AnimalFileBytes(const std::vector<AnimalRecord>& animals) {
  std::string bytes(animals.size() * kAnimalRecordBytes, '\0');
  for (size_t n = 0; n < animals.size(); ++n) {
    EncodeAnimalRecord(animals[n],
                       reinterpret_cast<uint8_t*>(bytes.data() + n * kAnimalRecordBytes));
  }
  return bytes;
}

int ReadAnimalFile(const std::string& path, AnimalTable& animals, InputKind kind) {
  InputFile file(path, kind);
  bool more = false;
  const std::string bytes = file.ReadUpTo(size_t{kMaxAnimals} * kAnimalRecordBytes, more);
  AnimalFileShape shape;
  const std::vector<AnimalRecord> offered =
      DecodeOfferedAnimals(bytes, more, file.RegularSize(), shape);
  // Slot 0 is skipped, and slots after the last record read keep their earlier contents.
  std::copy(offered.begin(), offered.end(), animals.begin() + 1);
  // A stream tells only that more follows; a regular file that changed since it was opened
  // still counts at least the records read.
  if (!shape.counted) return kMaxAnimals + 1;
  // The result can exceed the filled slots: a regular file of 8000 bytes returns 125 with 50
  // animals stored.
  return static_cast<int>(std::clamp(shape.records, offered.size(), size_t{INT_MAX}));
}

std::vector<AnimalRecord> DecodeOfferedAnimals(std::string_view bytes, bool more,
                                               std::optional<uint64_t> fileSize,
                                               AnimalFileShape& shape) {
  const size_t offered =
      std::min(bytes.size(), size_t{kMaxAnimals} * kAnimalRecordBytes) / kAnimalRecordBytes;
  std::vector<AnimalRecord> animals;
  for (size_t n = 0; n < offered; ++n) {
    animals.push_back(DecodeAnimalRecord(
        reinterpret_cast<const uint8_t*>(bytes.data() + n * kAnimalRecordBytes)));
  }
  // With nothing left unread the bytes are the whole file: 200 bytes make 3 records and a tail of
  // 8.
  shape =
      AnimalFileShape{bytes.size() / kAnimalRecordBytes, true, bytes.size() % kAnimalRecordBytes};
  if (more) {
    if (fileSize) {
      // The bytes read stop at the limit, so the true count comes from the file size: 8010 bytes
      // are 125 records and a tail of 10.
      shape = AnimalFileShape{static_cast<size_t>(*fileSize / kAnimalRecordBytes), true,
                              static_cast<size_t>(*fileSize % kAnimalRecordBytes)};
    } else {
      shape = AnimalFileShape{animals.size(), false, 0};
    }
  }
  return animals;
}

std::vector<AnimalRecord> ReadOfferedAnimals(const std::string& path, AnimalFileShape& shape) {
  InputFile file(path);
  bool more = false;
  const std::string bytes = file.ReadUpTo(size_t{kMaxAnimals} * kAnimalRecordBytes, more);
  return DecodeOfferedAnimals(bytes, more, file.RegularSize(), shape);
}

std::vector<std::string> AnimalFileNotes(const std::string& file, const AnimalFileShape& shape) {
  const std::string offered = "; the program offers the first " + std::to_string(kMaxAnimals);
  std::vector<std::string> notes;
  if (!shape.counted) {
    notes.push_back(file + ": more than " + std::to_string(kMaxAnimals) + " records" + offered);
  } else if (shape.records > static_cast<size_t>(kMaxAnimals)) {
    notes.push_back(file + ": " + std::to_string(shape.records) + " records" + offered);
  }
  // Independent of the record count: 3210 bytes hold exactly 50 records, so this is their only
  // note.
  if (shape.tailBytes != 0) {
    notes.push_back(file + ": " + std::to_string(shape.tailBytes) +
                    " bytes after the last whole record are not read");
  }
  return notes;
}

std::string AnimalProblem(const AnimalRecord& animal) {
  // An empty number stands for "no animal chosen"; such a record cannot be told from none.
  if (animal.number.empty()) return "no number";
  if (animal.cycleLength == 0) return "cycle length 0";
  // LongestCycle narrows the length to int16_t, where a larger one would turn negative.
  if (animal.cycleLength > 32767) return "cycle length above 32767 ms";
  if (!std::isfinite(animal.discontinuity)) return "discontinuity not a finite number";
  for (size_t k = 0; k < 4; ++k) {
    for (const char name : {'a', 'b'}) {
      const double c = name == 'a' ? animal.prcBefore[k] : animal.prcAfter[k];
      if (std::isfinite(c)) continue;
      std::string problem(1, name);
      problem += static_cast<char>('0' + k);
      problem += " not a finite number";
      return problem;
    }
  }
  return {};
}

std::string PairProblem(const AnimalRecord& a, const AnimalRecord& b) {
  if (std::string problem = AnimalProblem(a); !problem.empty()) return "A: " + problem;
  if (std::string problem = AnimalProblem(b); !problem.empty()) return "B: " + problem;
  const int shorter = std::min(a.cycleLength, b.cycleLength);
  const int longer = std::max(a.cycleLength, b.cycleLength);
  // AnimalProblem has refused zero lengths, so the division is defined.
  const double ratio = static_cast<double>(shorter) / longer;
  // The shorter cycle gets its share of 200 steps: 10 ms against 5000 ms is 0.4, which rounds to 0
  // and is refused, while 20 ms is 0.8 and gets one step.
  if (Nearest(ratio * kMaxPhaseSteps) < 1) {
    return "cycle of " + std::to_string(shorter) + " ms under 1/400 of " + std::to_string(longer) +
           " ms";
  }
  return {};
}

}  // namespace chorvox
