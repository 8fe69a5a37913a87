// SPDX-License-Identifier: MIT
// Text from outside: the one number syntax, and bytes made printable for messages.
#include "platform/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace chorvox {
namespace {

using namespace std::string_literals;

// Checks how text from outside is shown and read, through tables of cases. Printable and EchoToken
// turn raw bytes into text for a message, while ParseWholeNumber and ParseRealNumber accept or
// refuse a number. Each row pairs an input with its exact outcome, and a loop runs the function
// under test over the rows. The echo rows hold std::string so that a NUL byte inside them counts
// as data and not as the end.
struct EchoCase {
  std::string bytes;
  std::string shown;
};

// Valid UTF-8 passes through byte for byte. A control character or a malformed sequence is escaped
// one byte at a time with two lower-case hex digits, so the two bytes E2 82 come out as eight
// characters.
TEST(Printable, KeepsTextAndEscapesWhatCouldActOnATerminal) {
  const EchoCase cases[] = {
      {"plain words, 1.5 ms", "plain words, 1.5 ms"},
      {"Grille \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x90\xB8",
       "Grille \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x90\xB8"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},  // escape sequences
      {"a\0b"s, "a\\x00b"},                                       // a NUL is shown, not cut
      {"tab\there\nnext\rline\x7F", "tab\\x09here\\x0anext\\x0dline\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\xc2\\x9b31m"},  // C1 control in UTF-8
      {"\x9B"
       "31m",
       "\\x9b31m"},                                  // the same as a raw byte
      {"\xFF\xFE", "\\xff\\xfe"},                    // no UTF-8
      {"\xC0\xAF", "\\xc0\\xaf"},                    // an overlong form
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xE2\x82", "\\xe2\\x82"},                    // a sequence cut short
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond Unicode
  };
  for (const EchoCase& c : cases) EXPECT_EQ(Printable(c.bytes), c.shown);
}

// The limit counts characters of the input, not of the output: forty bytes of 0x01 give 32
// escapes, which is 128 characters, and then the dots. Exactly 32 characters get no dots; the 33rd
// brings them.
TEST(EchoToken, CutsAfterThirtyTwoCharactersOfAnyKind) {
  const std::string x32(32, 'x');
  const EchoCase cases[] = {
      {x32, x32},
      {x32 + "y", x32 + "..."},
      {std::string(40, '\x01'),
       [] {
         std::string s;
         for (int i = 0; i < 32; ++i) s += "\\x01";
         return s + "...";
       }()},
      // Characters, not bytes: 33 umlauts are cut after 32 of them, never inside one.
      {[] {
         std::string s;
         for (int i = 0; i < 33; ++i) s += "\xC3\xA4";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 32; ++i) s += "\xC3\xA4";
         return s + "...";
       }()},
  };
  for (const EchoCase& c : cases) EXPECT_EQ(EchoToken(c.bytes), c.shown) << c.bytes;
}

TEST(Numbers, OneSyntaxDecimalWithAnOptionalSign) {
  struct WholeCase {
    const char* text;
    bool ok;
    long long value;
  };
  const WholeCase wholes[] = {
      {"42", true, 42},
      {"-7", true, -7},
      {"+7", true, 7},
      {"0", true, 0},
      {"0x10", false, 0},
      {"0X10", false, 0},
      {"0b101", false, 0},
      {"1e3", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"+-5", false, 0},
      {"++5", false, 0},
      {"5x", false, 0},
      {"99999999999999999999", false, 0},
  };
  // The parsed value is compared only for accepted rows, so the test leaves open what a refusal
  // stores in it. The last row has twenty digits and is refused because it does not fit a long
  // long.
  for (const WholeCase& c : wholes) {
    long long value = 0;
    EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  struct RealCase {
    const char* text;
    bool ok;
    double value;
  };
  // An exponent is accepted here though whole numbers refuse it. The results are compared exactly,
  // which works for -2.5e-1 because -0.25 has an exact binary form; 1e999 is beyond a double's
  // range and is refused.
  const RealCase reals[] = {
      {"0.5", true, 0.5},  {"+0.5", true, 0.5}, {"-2.5e-1", true, -0.25}, {".5", true, 0.5},
      {"1e3", true, 1000}, {"0x1p3", false, 0}, {"inf", false, 0},        {"nan", false, 0},
      {"1e999", false, 0}, {"0,5", false, 0},   {"", false, 0},           {"+-1", false, 0},
  };
  for (const RealCase& c : reals) {
    double value = 0;
    EXPECT_EQ(ParseRealNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace chorvox
