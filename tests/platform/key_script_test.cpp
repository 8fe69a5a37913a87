// SPDX-License-Identifier: MIT
// The key script of the headless device: tokens to key codes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless_device.h"
#include "platform/outside_text.h"

namespace chorvox {
namespace {

// Checks ParseKeyScript without a device: it splits a script at white space and returns a list of
// keys, each with its byte codes and the wait before it. One table pairs single tokens with their
// codes, a second holds tokens that must be refused, and the last tests cover how waits attach to
// keys. A plain key has one code; an extended key has a zero followed by its scan code.
struct TokenCase {
  const char* token;
  std::vector<uint8_t> codes;
};

class KeyTokenTest : public ::testing::TestWithParam<TokenCase> {};

// A lone token must give exactly one key with no wait, whichever row it comes from.
TEST_P(KeyTokenTest, GivesItsCodes) {
  const auto keys = ParseKeyScript(GetParam().token);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].waitUs, 0);
  EXPECT_EQ(keys[0].codes, GetParam().codes);
}

// Names match in any case, but a single typed character keeps its case, so Q and q give different
// codes. Function keys count on from F1 = 59, which makes F5 59 + 4 = 63.
INSTANTIATE_TEST_SUITE_P(
    NamedAndTyped, KeyTokenTest,
    ::testing::Values(
        TokenCase{"Enter", {13}}, TokenCase{"Esc", {27}}, TokenCase{"Tab", {9}},
        TokenCase{"Backspace", {8}}, TokenCase{"Space", {32}}, TokenCase{"Up", {0, 72}},
        TokenCase{"Down", {0, 80}}, TokenCase{"Left", {0, 75}}, TokenCase{"Right", {0, 77}},
        TokenCase{"Home", {0, 71}}, TokenCase{"End", {0, 79}}, TokenCase{"PgUp", {0, 73}},
        TokenCase{"PgDn", {0, 81}}, TokenCase{"Insert", {0, 82}}, TokenCase{"Delete", {0, 83}},
        TokenCase{"F1", {0, 59}}, TokenCase{"F5", {0, 63}}, TokenCase{"F10", {0, 68}},
        TokenCase{"Ctrl+Left", {0, 115}}, TokenCase{"Ctrl+Right", {0, 116}},
        // names in any case
        TokenCase{"esc", {27}}, TokenCase{"ENTER", {13}}, TokenCase{"ctrl+right", {0, 116}},
        // typed characters, taken to code page 437
        TokenCase{"Q", {'Q'}}, TokenCase{"q", {'q'}}, TokenCase{"7", {'7'}}, TokenCase{".", {'.'}},
        TokenCase{"ä", {132}}, TokenCase{"ö", {148}}, TokenCase{"ü", {129}}, TokenCase{"é", {130}},
        TokenCase{"Ä", {142}}));

class BadTokenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadTokenTest, IsRefusedNamingTheToken) {
  // Valid tokens on both sides make sure that the message picks out the bad one and that a good
  // start does not let the script through.
  const std::string script = std::string("Enter ") + GetParam() + " Esc";
  try {
    ParseKeyScript(script);
    FAIL() << "accepted " << GetParam();
  } catch (const std::invalid_argument& e) {
    // Named as it may be shown: a byte that is no UTF-8 as \xNN.
    EXPECT_NE(std::string(e.what()).find(EchoToken(GetParam())), std::string::npos) << e.what();
  }
}

// Besides unknown names, the list has waits with no number, a unit, a negative, non-finite or too
// large value, and single characters that cannot be typed as a code.
INSTANTIATE_TEST_SUITE_P(Bad, BadTokenTest,
                         ::testing::Values("bogus", "ab", "F13", "Ctrl+Up", "wait:", "wait:x",
                                           "wait:-1", "wait:1s", "wait:nan", "wait:inf",
                                           "wait:100000",
                                           "€",    // no code page 437 form
                                           "←",    // the glyph of a control code
                                           "\xff"  // not UTF-8
                                           ));

// Eight tokens give five keys, because a wait is no key of its own when one follows: 0.5 s and 1 s
// add up to 1,500,000 µs on b, and c starts again from 0. Runs of blanks, line ends and tabs
// separate tokens without making empty ones.
TEST(KeyScript, WaitsAddUpAndDelayOnlyTheNextKey) {
  const auto keys = ParseKeyScript("a wait:0.5 wait:1 b  c\n\tF1 wait:0.25 Enter");
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].waitUs, 0);
  EXPECT_EQ(keys[1].waitUs, 1'500'000);
  EXPECT_EQ(keys[1].codes, std::vector<uint8_t>{'b'});
  EXPECT_EQ(keys[2].waitUs, 0);
  EXPECT_EQ(keys[3].codes, (std::vector<uint8_t>{0, 59}));
  EXPECT_EQ(keys[4].waitUs, 250'000);
}

TEST(KeyScript, AFinalWaitMarksTheEnd) {
  const auto keys = ParseKeyScript("S wait:5");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].waitUs, 5'000'000);
  // A trailing wait becomes an entry without codes, so whoever walks the list must not assume a
  // first code.
  EXPECT_TRUE(keys[1].codes.empty());
}

TEST(KeyScript, EmptyScriptHasNoKeys) {
  EXPECT_TRUE(ParseKeyScript("").empty());
  EXPECT_TRUE(ParseKeyScript("  \n\t ").empty());
}

}  // namespace
}  // namespace chorvox
