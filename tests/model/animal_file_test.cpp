// SPDX-License-Identifier: MIT
#include "model/animal_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/errors.h"
#include "support/program_run.h"

namespace chorvox {
namespace {

using Bytes = std::array<uint8_t, 6>;

// EXPECT_TRUE records a refusal but does not end the test, so the bytes come back either way.
// Tests of refused values call EncodeReal6 directly.
Bytes Encoded(double value) {
  Bytes b{};
  EXPECT_TRUE(EncodeReal6(value, b.data())) << value;
  return b;
}

struct RealCase {
  double value;
  Bytes bytes;
};

// Byte 0 is the exponent plus 129, bytes 1 to 5 hold the fraction with its low byte first, and the
// top bit of byte 5 is the sign. The leading 1 of the significand is not stored: 1.5 keeps only
// its 0.5, as 0x40 in byte 5.
TEST(Real6, KnownEncodings) {
  const RealCase cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {2.0, {0x82, 0, 0, 0, 0, 0}},
      {0.3, {0x7F, 0x9A, 0x99, 0x99, 0x99, 0x19}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {1.5, {0x81, 0, 0, 0, 0, 0x40}},
      {0.0, {0, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0}},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(Encoded(c.value), c.bytes) << c.value;
    // 0.3 has no exact form in either format; the others decode exactly.
    if (c.value != 0.3) {
      // -0.0 passes although its bytes are those of 0.0, because the two compare equal.
      EXPECT_EQ(DecodeReal6(c.bytes.data()), c.value) << c.value;
    }
  }
}

TEST(Real6, ZeroExponentIsZeroWhateverTheOtherBytes) {
  const Bytes b{0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(DecodeReal6(b.data()), 0.0);
}

// 0.3 is 1.2 x 2^-2, so one unit of its fraction is 2^-2 x 2^-39 = 2^-41, the tolerance used here.
TEST(Real6, DecodesToTheNearestValueOfThe39BitFraction) {
  // 0.3 is stored as 0.3 rounded to 40 significant bits.
  EXPECT_NEAR(DecodeReal6(Encoded(0.3).data()), 0.3, std::ldexp(1.0, -41));
  EXPECT_NE(DecodeReal6(Encoded(0.3).data()), 0.3);
  // Largest and smallest magnitudes of the format.
  const Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // Exponent byte 0xFF means 255 - 129 = 126, and a fraction of all ones is one unit short of 2.
  EXPECT_EQ(DecodeReal6(largest.data()), std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
  const Bytes smallest{0x01, 0, 0, 0, 0, 0};
  EXPECT_EQ(DecodeReal6(smallest.data()), std::ldexp(1.0, -128));
}

// A double has 52 fraction bits, so decoding loses none of the 39. The samples avoid exponent 0,
// where different patterns all decode to 0.0 and could not come back.
TEST(Real6, RoundTripOfEveryDecodedValue) {
  // Values the format holds come back bit for bit.
  const Bytes samples[] = {{0x7F, 0x9A, 0x99, 0x99, 0x99, 0x19},
                           {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                           {0x01, 0x01, 0, 0, 0, 0x80},
                           {0x85, 0x12, 0x34, 0x56, 0x78, 0x1A},
                           {0x70, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};
  for (const Bytes& b : samples) {
    EXPECT_EQ(Encoded(DecodeReal6(b.data())), b);
  }
  // Any double encodes to a value within half a unit of the 39-bit fraction.
  for (const double v : {1e-30, -7.25e-3, 0.123456789012345, 3.14159265358979, -2.5e30}) {
    const double back = DecodeReal6(Encoded(v).data());
    int e = 0;
    // frexp puts the leading bit at 2^(e-1), so a unit of the fraction is 2^(e-40) and half of it
    // 2^(e-41). For 3.14159 e is 2 and the error may reach 2^-39.
    std::frexp(v, &e);
    EXPECT_LE(std::fabs(back - v), std::ldexp(1.0, e - 41)) << v;
  }
}

TEST(Real6, RoundsHalfToEvenAndCarriesIntoTheExponent) {
  const double unit = std::ldexp(1.0, -39);  // one unit of the fraction at 1.0
  EXPECT_EQ(Encoded(1.0 + unit / 2), (Bytes{0x81, 0, 0, 0, 0, 0}));    // tie to even
  EXPECT_EQ(Encoded(1.0 + 1.5 * unit), (Bytes{0x81, 2, 0, 0, 0, 0}));  // tie to even
  // The largest value below 2.0 is 2 - unit, so 2.0 is nearer: the fraction overflows to 0 and the
  // exponent goes from 0x81 to 0x82.
  EXPECT_EQ(Encoded(2.0 - unit / 4), (Bytes{0x82, 0, 0, 0, 0, 0}));    // carry
}

TEST(Real6, RefusesWhatTheFormatCannotHold) {
  Bytes b{};
  EXPECT_FALSE(EncodeReal6(NAN, b.data()));
  EXPECT_FALSE(EncodeReal6(INFINITY, b.data()));
  EXPECT_FALSE(EncodeReal6(-INFINITY, b.data()));
  // 2^127 would need exponent byte 127 + 129 = 256, one more than a byte holds.
  EXPECT_FALSE(EncodeReal6(std::ldexp(1.0, 127), b.data()));
  EXPECT_FALSE(EncodeReal6(-1e300, b.data()));
  // Below the smallest magnitude: the nearer of 0 and 2^-128.
  EXPECT_EQ(Encoded(std::ldexp(1.0, -140)), (Bytes{0, 0, 0, 0, 0, 0}));
  // 1.5 x 2^-129 is 0.75 x 2^-128, nearer to 2^-128 than to 0.
  EXPECT_EQ(Encoded(std::ldexp(1.5, -129)), (Bytes{0x01, 0, 0, 0, 0, 0}));
}

// The 6-byte format holds each of these reals exactly, so a decoded record can be compared with
// ==.
AnimalRecord Sample() {
  AnimalRecord a;
  a.number = std::string("12");
  a.intensity = std::string("75");
  a.cycleLength = 2345;
  a.discontinuity = 0.5;
  a.prcBefore = {0.25, 1.0, -2.0, 0.75};
  a.prcAfter = {-0.5, 0.125, 0.0, -4.0};
  return a;
}

// Two texts of a length byte and three characters come first, then the cycle length low byte first
// (2345 = 0x0929), the discontinuity at 10, a0 to a3 from 16 and b0 to b3 from 40, six bytes each.
TEST(AnimalRecordBytes, LayoutOfOneRecord) {
  uint8_t bytes[kAnimalRecordBytes];
  // The fill exposes bytes the encoder leaves unwritten, such as the unused third characters at 3
  // and 7.
  std::memset(bytes, 0xAA, sizeof bytes);
  EncodeAnimalRecord(Sample(), bytes);
  const uint8_t head[] = {2, '1', '2', 0, 2, '7', '5', 0, 0x29, 0x09};
  EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
  EXPECT_EQ(bytes[10], 0x80);                                 // discontinuity 0.5
  EXPECT_EQ(bytes[16 + 6], 0x81);                             // a1 = 1.0
  EXPECT_EQ(bytes[16 + 12 + 5], 0x80);                        // a2 negative
  for (int i = 52; i < 58; ++i) EXPECT_EQ(bytes[i], 0) << i;  // b2 = 0
  EXPECT_EQ(DecodeAnimalRecord(bytes), Sample());
}

TEST(AnimalRecordBytes, BytesBeyondTheTextLengthAreIgnored) {
  uint8_t bytes[kAnimalRecordBytes] = {1, '4', 'x', 'y', 0, 'q', 'q', 'q'};
  const AnimalRecord a = DecodeAnimalRecord(bytes);
  EXPECT_EQ(a.number, "4");
  EXPECT_EQ(a.intensity, "");
  bytes[0] = 9;  // out of the format: taken as 3 characters
  EXPECT_EQ(DecodeAnimalRecord(bytes).number, "4xy");
}

void WriteAnimalFile(const std::string& path, int records, int tailBytes = 0) {
  std::ofstream out(path, std::ios::binary);
  for (int n = 1; n <= records; ++n) {
    AnimalRecord a = Sample();
    a.number = std::to_string(n);
    a.cycleLength = static_cast<uint16_t>(1000 + n);
    uint8_t bytes[kAnimalRecordBytes];
    EncodeAnimalRecord(a, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // The literal has 63 characters, which is the limit for tailBytes.
  out.write("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopq", tailBytes);
}

// The result is the number of whole records in the file, even when the table cannot take them: 57
// records return 57 while 50 are read.
TEST(ReadAnimalFile, CountsRecordsByFileSize) {
  testing::ScratchDir dir(false);
  struct Case {
    int records, tail, count, read;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{3, 0, 3, 3}, Case{3, 63, 3, 3}, Case{0, 40, 0, 0},
                       Case{50, 0, 50, 50}, Case{57, 5, 57, 50}}) {
    WriteAnimalFile("A.DAT", c.records, c.tail);
    AnimalTable animals{};
    EXPECT_EQ(ReadAnimalFile("A.DAT", animals), c.count);
    for (int n = 1; n <= c.read; ++n) {
      EXPECT_EQ(animals[n].number, std::to_string(n));
      EXPECT_EQ(animals[n].cycleLength, 1000 + n);
    }
    // A partial record must not reach the table. Decoded, the tail would start with length byte
    // '0', taken as 3, and give the number "123". A full table has no next slot to look at.
    if (c.read < kMaxAnimals) {
      EXPECT_TRUE(animals[c.read + 1].number.empty());
    }
  }
}

TEST(ReadAnimalFile, FailureCarriesTheSystemErrorNumber) {
  testing::ScratchDir dir(false);
  AnimalTable animals{};
  try {
    ReadAnimalFile("TIERE.DAT", animals);
    FAIL() << "no error for a missing file";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_EQ(e.file(), "TIERE.DAT");
  }
  std::filesystem::create_directory("D.DAT");
  EXPECT_THROW(ReadAnimalFile("D.DAT", animals), IoError);
}

TEST(AnimalProblem, NamesWhatTheModelCannotUse) {
  EXPECT_EQ(AnimalProblem(Sample()), "");
  EXPECT_EQ(AnimalProblem(PeriodicAnimal(1000)), "");
  struct Case {
    void (*spoil)(AnimalRecord&);
    const char* problem;
  };
  const Case cases[] = {
      {[](AnimalRecord& a) { a.cycleLength = 0; }, "cycle length 0"},
      {[](AnimalRecord& a) { a.cycleLength = 32768; }, "cycle length above 32767 ms"},
      {[](AnimalRecord& a) { a.discontinuity = NAN; }, "discontinuity not a finite number"},
      {[](AnimalRecord& a) { a.prcBefore[2] = INFINITY; }, "a2 not a finite number"},
      {[](AnimalRecord& a) { a.prcAfter[3] = -INFINITY; }, "b3 not a finite number"},
      {[](AnimalRecord& a) { a.number.clear(); }, "no number"},
  };
  for (const Case& c : cases) {
    AnimalRecord a = Sample();
    c.spoil(a);
    EXPECT_EQ(AnimalProblem(a), c.problem);
  }
  AnimalRecord a = Sample();
  a.cycleLength = 32767;
  EXPECT_EQ(AnimalProblem(a), "");
}

// The shorter cycle is measured in 200ths of the longer one and must round to at least 1: 82 /
// 32767 x 200 is 0.5005, just enough.
TEST(PairProblem, ShorterCycleNeedsOneStep) {
  AnimalRecord a = Sample(), b = Sample();
  const std::tuple<uint16_t, uint16_t, bool> cases[] = {
      {4000, 10, false},  // 0.5 steps round to 1
      {4000, 9, true},    // 0.45 steps round to 0
      {9, 4000, true},    // either way round
      {32767, 82, false}, {2000, 2000, false},
  };
  for (const auto& [la, lb, refused] : cases) {
    a.cycleLength = la;
    b.cycleLength = lb;
    EXPECT_EQ(!PairProblem(a, b).empty(), refused) << la << " " << lb;
  }
  b.cycleLength = 2000;
  a.cycleLength = 0;
  EXPECT_EQ(PairProblem(a, b), "A: cycle length 0");
}

}  // namespace
}  // namespace chorvox
