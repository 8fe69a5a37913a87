// SPDX-License-Identifier: MIT
// The read-out panels of the phase-coupling-map screen: texts and where they land.
#include "screens/attraction_entropy.h"
#include "screens/coupling_map_plot.h"
#include "screens/coupling_map_screen.h"
#include "screens/readouts.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

// Checks the read-outs in two stages: first the exact strings built from a pair's values, then
// where the drawn text and the screen's frame land. ValuesPair supplies the numbers for both
// stages. Placement is judged by the bounds of the lit pixels, with a few pixels of tolerance
// because glyphs seldom fill their whole box. The frame is probed pixel by pixel instead, since
// its lines have exact positions.
class ReadoutTest : public ScreenTest {};

OscillatorPair ValuesPair() {
  // The tier numbers and intensities in the expected texts come from this fixture pair; only the
  // values set below are specific to these tests. The 100 and 200 steps return as "Diskret".
  OscillatorPair pair = UnshiftedPair(100, 200);
  AnimalRecord& a = pair[1].animal;
  a.cycleLength = 2000;
  a.discontinuity = 0.5;
  // Mixes signs and magnitudes to exercise the column format. -123.4567 needs nine characters,
  // more than the seven the other numbers take, and must widen its column rather than be cut.
  a.prcBefore = {0.0, -1.25, 0.125, -123.4567};
  a.prcAfter = {-0.05, 0.3, 1.5, 2.0};
  AnimalRecord& b = pair[2].animal;
  b.cycleLength = 4000;
  b.discontinuity = 1.0;
  return pair;
}

TEST(ReadoutText, AnimalValueLines) {
  const OscillatorPair pair = ValuesPair();
  const auto a = AnimalValueLines(pair, 1);
  EXPECT_EQ(a[0], "Tier 7 (80 dB):");
  EXPECT_EQ(a[1], "Intr. Interv.: 2000ms; Sprung: 0.50; Diskret: 100");
  // Numbers are padded to seven characters with four decimals. The first follows its equals sign
  // directly, while the later ones have an extra space, hence one blank before 0.0000 but two
  // before 0.1250.
  EXPECT_EQ(a[2], "a0= 0.0000 a1= -1.2500 a2=  0.1250 a3= -123.4567");
  EXPECT_EQ(a[3], "b0=-0.0500 b1=  0.3000 b2=  1.5000 b3=  2.0000");
  const auto b = AnimalValueLines(pair, 2);
  EXPECT_EQ(b[0], "Tier 12 (75 dB):");
  EXPECT_EQ(b[1], "Intr. Interv.: 4000ms; Sprung: 1.00; Diskret: 200");
  EXPECT_EQ(b[2], "a0= 0.0000 a1=  0.0000 a2=  0.0000 a3=  0.0000");
}

TEST(ReadoutText, EquilibriumLines) {
  const OscillatorPair pair = ValuesPair();
  // Entries other than 1 and 49 stay zero, so reading the wrong index would print H = 0.00. The
  // two values also check rounding to two decimals: 0.6931 gives 0.69 and 4.0061 gives 4.01.
  EntropyTable e{};
  e[1] = 0.6931;
  e[49] = 4.0061;
  auto l = EquilibriumLines(pair, 2, 1, e);
  EXPECT_EQ(l[0], "Tier 12 (75 dB)");
  EXPECT_EQ(l[1], "Gleichgewicht nach maximal 1 Iterationen.");
  EXPECT_EQ(l[2], "Entropie im Gleichgewicht: H = 0.69");
  l = EquilibriumLines(pair, 1, 49, e);
  EXPECT_EQ(l[0], "Tier 7 (80 dB)");
  EXPECT_EQ(l[1], "Gleichgewicht nach maximal 49 Iterationen.");
  EXPECT_EQ(l[2], "Entropie im Gleichgewicht: H = 4.01");
}

TEST(ReadoutText, PairTitle) {
  const OscillatorPair pair = ValuesPair();
  // The title sets the intensity tight against the number, "7(80dB)", unlike the "7 (80 dB)" of
  // the other read-outs.
  EXPECT_EQ(PairTitleText({pair[1].animal, pair[2].animal}), "Tier 7(80dB) gegen Tier 12(75dB)");
  AnimalRecord same = pair[1].animal;
  EXPECT_EQ(PairTitleText({same, same}), "Tier 7(80dB) gegen Tier 7(80dB)");
  // Number and intensity are enough for the title; the other fields keep their defaults.
  AnimalRecord longest;
  longest.number = "123";
  longest.intensity = "100";
  EXPECT_EQ(PairTitleText({longest, longest}), "Tier 123(100dB) gegen Tier 123(100dB)");
}

TEST_F(ReadoutTest, TitleIsCentredOnTheWholeScreen) {
  const OscillatorPair pair = ValuesPair();
  DrawPairTitle(p_, {pair[1].animal, pair[2].animal}, 0, 0, 640, 50, 8);
  const Surface::Viewport v = p_.gfx.GetViewport();
  EXPECT_EQ(v.x1, 0);
  EXPECT_EQ(v.y1, 0);
  EXPECT_EQ(v.x2, 639);
  EXPECT_EQ(v.y2, 479);
  const Bounds ink = Ink(0, 0, 639, 479);
  ASSERT_FALSE(ink.Empty());
  // The middle of the 640 x 50 box is (320, 25).
  EXPECT_NEAR((ink.x1 + ink.x2) / 2.0, 320, 3);
  EXPECT_NEAR((ink.y1 + ink.y2) / 2.0, 25, 4);
  // The viewport spans the full screen and would not clip the title at row 50, so the limit is
  // checked here.
  EXPECT_LT(ink.y2, 50);
}

TEST_F(ReadoutTest, AnimalValuesLieOnTheirRows) {
  ShowAnimalValues(p_, ValuesPair(), ScreenRect{0, 350, 300, 479});
  const Bounds ink = Ink(0, 0, 639, 479);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.y1, 352);
  EXPECT_LE(ink.y2, 477);
  EXPECT_GE(ink.x1, 5);
  EXPECT_LE(ink.x1, 8);
  // Rows are 13 pixels apart from the panel's top at 350, so the first is 363. The second block
  // starts 26 below row 402, which leaves the gap tested next.
  for (int row : {363, 376, 389, 402, 428, 441, 454, 467}) {
    bool near = false;
    for (int y = row - 2; y <= row + 2; ++y) near = near || RowHasInk(y, 0, 639);
    EXPECT_TRUE(near) << row;
  }
  // The gap between the two blocks.
  for (int y = 413; y <= 417; ++y) EXPECT_FALSE(RowHasInk(y, 0, 639)) << y;
  // Lines after the first of each block start 10 pixels further right.
  EXPECT_GE(Ink(0, 372, 639, 380).x1, 15);
  EXPECT_LE(Ink(0, 372, 639, 380).x1, 18);
}

TEST_F(ReadoutTest, EquilibriumTextStaysInItsRectangle) {
  EntropyTable e{};
  e[3] = 1.5;
  ShowEquilibrium(p_, ValuesPair(), 1, ScreenRect{300, 220, 639, 265}, 3, e);
  EXPECT_EQ(InkOutside(300, 220, 639, 265), 0);
  // The heading stands on row 11 (screen 231), centred on column 170 (screen 470).
  const Bounds heading = Ink(300, 220, 639, 233);
  ASSERT_FALSE(heading.Empty());
  // Descenders of the parentheses may reach a little below the text's box.
  EXPECT_LE(heading.y2, 235);
  EXPECT_GE(heading.y2, 228);
  EXPECT_NEAR((heading.x1 + heading.x2) / 2.0, 470, 3);
  // Offsets 22 and 33 from the panel's top at 220, continuing the heading's step of 11. Both lines
  // start about 10 pixels in from the left edge at 300.
  for (int row : {242, 253}) {
    bool near = false;
    for (int y = row - 2; y <= row + 2; ++y) near = near || RowHasInk(y, 300, 639);
    EXPECT_TRUE(near) << row;
    EXPECT_GE(Ink(300, row - 2, 639, row + 2).x1, 310);
    EXPECT_LE(Ink(300, row - 2, 639, row + 2).x1, 313);
  }
  EXPECT_EQ(p_.gfx.GetViewport().x1, 300);
  EXPECT_EQ(p_.gfx.GetViewport().y2, 265);
}

TEST_F(ReadoutTest, FrameOfTheScreen) {
  // Rules inside the screen cover their centre and one pixel on either side, such as rows 49 to
  // 51. The outer border lies on the screen's edge, so only two of its pixels are visible, such as
  // rows 0 and 1.
  DrawCouplingMapFrame(p_);
  // Thick border and rules, three pixels wide where there is room.
  for (auto [x, y] :
       {std::pair{320, 0}, {320, 1},   {639, 240}, {638, 240}, {0, 240},   {1, 240},   {320, 479},
        {320, 478},        {320, 50},  {320, 49},  {320, 51},  {150, 350}, {150, 349}, {150, 351},
        {300, 150},        {299, 150}, {301, 150}, {500, 265}, {500, 264}, {500, 266}})
    EXPECT_EQ(Pixel(x, y), 15) << x << "," << y;
  // Thin rules above the equilibrium texts.
  for (int x : {310, 400, 630}) {
    EXPECT_EQ(Pixel(x, 220), 15);
    EXPECT_EQ(Pixel(x, 221), 0);
    EXPECT_EQ(Pixel(x, 219), 0);
    EXPECT_EQ(Pixel(x, 435), 15);
    EXPECT_EQ(Pixel(x, 436), 0);
  }
  // Dashed, thin: between the attraction and entropy plots.
  for (int top : {50, 265}) {
    int on = 0, off = 0;
    // Counts 160 pixels, starting 5 below the top to stay clear of the horizontal rules. A solid
    // line would leave off at zero and a missing one would leave on at zero, so both limits
    // together require dashes.
    for (int y = top + 5; y < top + 165; ++y) (Pixel(470, y) == 15 ? on : off)++;
    EXPECT_GT(on, 40);
    EXPECT_GT(off, 20);
    EXPECT_EQ(Pixel(469, top + 80), 0);
    EXPECT_EQ(Pixel(471, top + 80), 0);
  }
  // A point inside the coupling map's area stays black, as the frame draws no plot.
  EXPECT_EQ(Pixel(150, 200), 0);
}

}  // namespace
}  // namespace chorvox::testing
