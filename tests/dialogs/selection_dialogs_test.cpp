// SPDX-License-Identifier: MIT
// The selection dialogs, alone on the headless device and inside whole-program runs.
#include "dialogs/selection_dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/animal_file.h"
#include "model/range_defaults.h"
#include "support/program_run.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

std::string Text(const Platform& p, int x1, int x2, int row) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s.push_back(static_cast<char>(p.text.CharAt(x, row)));
  return s;
}

int Beeps(const HeadlessDevice& d) {
  int n = 0;
  for (const SoundEvent& e : d.Sounds()) n += e.frequencyHz == 1000;
  return n;
}

AnimalRecord Animal(uint16_t cycleLength, double d, std::array<double, 4> a,
                    std::array<double, 4> b) {
  AnimalRecord animal;
  animal.number = std::string("9");
  animal.intensity = std::string("72");
  animal.cycleLength = cycleLength;
  animal.discontinuity = d;
  animal.prcBefore = a;
  animal.prcAfter = b;
  return animal;
}

// Screen rows and columns of the dialog window (10, 3)-(70, 22).
constexpr int kSummaryA = 4, kSummaryB = 5;
constexpr int kMinRow = 9, kMaxRow = 11, kStepsRow = 13;

struct Dialog {
  HeadlessDevice device;
  Platform p{device};
  explicit Dialog(const std::string& keys) : device(ParseKeyScript(keys)) {}
};

TEST(EnterPeriodicCycle, RefusesLengthsOutsideTheRange) {
  struct Case {
    const char* keys;
    uint16_t before;
    uint16_t length;
    int beeps;
  };
  const Case cases[] = {
      {"Enter", 0, 2000, 0},     // the default of a new oscillator
      {"Enter", 3100, 3100, 0},  // the last length is offered again
      {"9 9 9 Enter 4 0 0 1 Enter 1 5 0 0 Enter", 0, 1500, 2},
      {"1 0 0 0 Enter", 0, 1000, 0},
      {"4 0 0 0 Enter", 0, 4000, 0},
      {"1 2 0 Space Enter x Enter Backspace Enter 3 0 0 0 Enter", 0, 3000, 3},
      {"Esc", 2500, 2500, 0},
  };
  for (const Case& c : cases) {
    Dialog d(c.keys);
    AnimalRecord animal = Animal(c.before, 0.4, {0.1, 0, 0, 0}, {-0.2, 0, 0, 0});
    EnterPeriodicCycle(d.p, animal, 1);
    EXPECT_EQ(animal, PeriodicAnimal(c.length)) << c.keys;
    EXPECT_EQ(Beeps(d.device), c.beeps) << c.keys;
  }
}

TEST(EnterPeriodicCycle, PromptAndFieldAfterARefusal) {
  Dialog d("9 9 9 Enter");
  AnimalRecord animal;
  EXPECT_THROW(EnterPeriodicCycle(d.p, animal, 2), ScriptEnded);
  EXPECT_EQ(Beeps(d.device), 1);
  // Column 9, row 16 of the dialog window; the field follows the prompt, yellow on blue.
  EXPECT_EQ(Text(d.p, 18, 62, 18), "Cycle length of system B (1000-4000 ms): 2000");
  EXPECT_EQ(d.p.text.AttrAt(18, 18), 0x0F);
  EXPECT_EQ(d.p.text.AttrAt(59, 18), 0x1E);
}

TEST(EnterBifurcationRange, DefaultsComeBackWithTwoDecimals) {
  const AnimalRecord a = Animal(2000, 0.5, {0.05, 0.3, 0, 0}, {-0.45, 0.1, 0, 0});
  const AnimalRecord b = Animal(2600, 0.6, {0.02, 0.1, 0, 0}, {-0.3, 0.2, 0, 0});
  const RangeDefaults def = ComputeRangeDefaults(a, b);
  Dialog d("Enter Enter Enter");
  double minFactor = 0, maxFactor = 0;
  uint16_t steps = 0;
  EnterBifurcationRange(d.p, {a, b}, minFactor, maxFactor, steps);
  const std::string minText = FormatReal(def.minFactor, 5, 2);
  const std::string maxText = FormatReal(def.maxFactor, 5, 2);
  EXPECT_EQ(minFactor, std::strtod(minText.c_str(), nullptr));
  EXPECT_EQ(maxFactor, std::strtod(maxText.c_str(), nullptr));
  EXPECT_NE(minFactor, def.minFactor);  // the computed default has more than two decimals
  EXPECT_EQ(steps, 200);
  EXPECT_EQ(Text(d.p, 21, 51, kMinRow), "Minimal cycle length:     " + minText);
  EXPECT_EQ(Text(d.p, 21, 52, kMaxRow), "Maximal cycle length:      " + maxText);
  EXPECT_EQ(Text(d.p, 21, 52, kStepsRow), "Number of Steps (50-1000):   200");
  for (const int row : {kMinRow, kMaxRow, kStepsRow}) {
    EXPECT_EQ(d.p.text.AttrAt(21, row), 0x0F);
    EXPECT_EQ(d.p.text.AttrAt(50, row), 0x70);  // accepted: black on light grey
  }
}

TEST(EnterBifurcationRange, RefusedEntriesAreEditedAgain) {
  struct Case {
    const char* keys;
    double minFactor, maxFactor;
    int steps, beeps;
  };
  const Case cases[] = {
      {"0 . 5 Enter 0 . 5 Enter 2 . 0 1 Enter 2 . 0 Enter 5 0 Enter", 0.5, 2.0, 50, 2},
      {"0 . 2 9 Enter 1 . 0 1 Enter 1 Enter 1 . 0 1 Enter 1 0 0 0 Enter", 1.0, 1.01, 1000, 2},
      {"0 . 3 Enter 2 Enter 4 9 Enter - 5 Enter 1 0 0 1 Enter 9 9 9 9 9 Enter 8 0 x Enter "
       "Backspace Enter 1 e 2 Enter Space 7 0 0 Enter",
       0.3, 2.0, 700, 7},
      {". 5 Enter 1 . Enter Enter", 0.5, 1.0, 200, 0},
      {"a Enter , 5 Enter 0 . 4 Enter 1 . 5 e Enter 1 5 e - 1 Enter Enter", 0.4, 1.5, 200, 3},
  };
  for (const Case& c : cases) {
    Dialog d(c.keys);
    double minFactor = 0, maxFactor = 0;
    uint16_t steps = 0;
    EnterBifurcationRange(d.p, {PeriodicAnimal(2000), PeriodicAnimal(0)}, minFactor, maxFactor,
                          steps);
    EXPECT_EQ(minFactor, c.minFactor) << c.keys;
    EXPECT_EQ(maxFactor, c.maxFactor) << c.keys;
    EXPECT_EQ(steps, c.steps) << c.keys;
    EXPECT_EQ(Beeps(d.device), c.beeps) << c.keys;
    EXPECT_TRUE(d.device.ScriptUsedUp()) << c.keys;
  }
}

TEST(EnterBifurcationRange, LongestSweptCycleStaysWithin32767Ms) {
  Dialog d("Enter Enter 1 . 6 5 Enter 1 . 6 Enter Enter");
  double minFactor = 0, maxFactor = 0;
  uint16_t steps = 0;
  AnimalRecord a = PeriodicAnimal(20000);
  a.number = std::string("1");
  EnterBifurcationRange(d.p, {a, PeriodicAnimal(0)}, minFactor, maxFactor, steps);
  EXPECT_EQ(maxFactor, 1.6);  // 2.00 and 1.65 would sweep B beyond 32767 ms
  EXPECT_EQ(Beeps(d.device), 2);
}

TEST(EnterBifurcationRange, ARefusedTextIsReplacedByThePreviousOne) {
  Dialog d("Enter 2 . 5 Enter");
  double minFactor = 0, maxFactor = 0;
  uint16_t steps = 0;
  EXPECT_THROW(EnterBifurcationRange(d.p, {PeriodicAnimal(2000), PeriodicAnimal(0)}, minFactor,
                                     maxFactor, steps),
               ScriptEnded);
  EXPECT_EQ(Beeps(d.device), 1);
  EXPECT_EQ(Text(d.p, 48, 52, kMaxRow), " 2.00");  // periodic B: maximal factor 2.00
  EXPECT_EQ(d.p.text.AttrAt(48, kMaxRow), 0x1E);   // being edited: yellow on blue
  EXPECT_EQ(Text(d.p, 47, 51, kMinRow), " 0.30");
}

// Whole-program runs on the tests' animal file. Keys: C = Chorusing, N = new oscillators.
std::string Summary(char which, const AnimalRecord& a) {
  return std::string("System ") + which + ": Nr " + PadLeft(a.number, 3) + "; " +
         PadLeft(a.intensity, 3) + " dB; " + FormatInt(a.cycleLength, 4) +
         " ms; Discontin: " + FormatReal(a.discontinuity, 6, 4);
}

TEST(ChorusDialogRun, TwoAnimalsChosenAndKeptWithDontChange) {
  testing::ScratchDir dir;
  const AnimalTable t = testing::TestAnimals();
  // Record 1 for A, record 3 for B; then New oscillators again, both "Don't change", and a
  // third time, stopping at A's menu.
  const testing::ProgramRun run = testing::RunKeys("C N N Enter N Down Down Enter N D D N");
  ASSERT_TRUE(run.scriptEnded);
  const Platform& p = *run.platform;
  EXPECT_EQ(Text(p, 14, 65, kSummaryA), Summary('A', t[1]));
  EXPECT_EQ(Text(p, 14, 65, kSummaryB), Summary('B', t[3]));
  EXPECT_EQ(p.text.AttrAt(14, kSummaryA), 0x1E);  // A is being chosen
  EXPECT_EQ(p.text.AttrAt(14, kSummaryB), 0x0F);
  // A's menu now offers "Don't change".
  EXPECT_EQ(Text(p, 31, 50, 14), "   Don't change     ");
  EXPECT_EQ(Beeps(*run.device), 0);
}

TEST(ChorusDialogRun, PeriodicAWithRefusedLengths) {
  testing::ScratchDir dir;
  const testing::ProgramRun run = testing::RunKeys("C N P 9 9 9 Enter 4 0 0 1 Enter 1 5 0 0 Enter");
  ASSERT_TRUE(run.scriptEnded);
  const Platform& p = *run.platform;
  // Stopped at B's menu: A is a constant periodic oscillator of 1500 ms.
  EXPECT_EQ(Text(p, 14, 65, kSummaryA), "System A: Nr   C;   C dB; 1500 ms; Discontin: 1.0000");
  EXPECT_EQ(Text(p, 14, 65, kSummaryB), "System B: Nr    ;     dB;    0 ms; Discontin: 0.0000");
  EXPECT_EQ(p.text.AttrAt(14, kSummaryA), 0x0F);
  EXPECT_EQ(p.text.AttrAt(14, kSummaryB), 0x1E);
  // B's first menu: only "New animal" and "Periodic".
  EXPECT_EQ(Text(p, 31, 49, 12), "   New animal      ");
  EXPECT_EQ(Text(p, 31, 49, 13), "   Periodic        ");
  EXPECT_EQ(p.text.CharAt(29, 14), 0xC8);  // the frame closes below two entries
  int beeps = 0;
  for (const SoundEvent& e : run.device->Sounds()) {
    if (e.frequencyHz == 1000) ++beeps;
    EXPECT_TRUE(e.frequencyHz == 1000 || e.frequencyHz == 0) << e.frequencyHz;
  }
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(run.device->CurrentFrequency(), 0);
}

TEST(ChorusDialogRun, RefusedLengthShowsTheDefaultAgain) {
  testing::ScratchDir dir;
  const testing::ProgramRun run = testing::RunKeys("C N P 9 9 9 Enter");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(Text(*run.platform, 18, 62, 18), "Cycle length of system A (1000-4000 ms): 2000");
  EXPECT_EQ(Beeps(*run.device), 1);
}

TEST(BifurcationDialogRun, FirstTimeTakesAWithoutAMenu) {
  testing::ScratchDir dir;
  const AnimalTable t = testing::TestAnimals();
  // B = Bifurcation, N = new oscillators: the animal table comes at once; Down Enter takes
  // record 2 as A; B's menu follows.
  {
    const testing::ProgramRun run = testing::RunKeys("B N Down Enter");
    ASSERT_TRUE(run.scriptEnded);
    const Platform& p = *run.platform;
    EXPECT_EQ(Text(p, 14, 65, kSummaryA), Summary('A', t[2]));
    EXPECT_EQ(Text(p, 31, 49, 10), "    OSCILLATOR B   ");
    EXPECT_EQ(Text(p, 31, 49, 12), "   New animal      ");
    EXPECT_EQ(Text(p, 31, 49, 13), "   Periodic        ");
  }
  // A periodic B: the range fields with their defaults, the first one being edited.
  {
    const testing::ProgramRun run = testing::RunKeys("B N Down Enter P");
    ASSERT_TRUE(run.scriptEnded);
    const Platform& p = *run.platform;
    const RangeDefaults def = ComputeRangeDefaults(t[2], PeriodicAnimal(0));
    EXPECT_EQ(Text(p, 14, 65, kSummaryB), "System B: Nr   C;   C dB;    0 ms; Discontin: 1.0000");
    EXPECT_EQ(Text(p, 21, 51, kMinRow),
              "Minimal cycle length:     " + FormatReal(def.minFactor, 5, 2));
    EXPECT_EQ(Text(p, 21, 52, kMaxRow), "Maximal cycle length:       2.00");
    EXPECT_EQ(Text(p, 21, 52, kStepsRow), "Number of Steps (50-1000):   200");
    EXPECT_EQ(p.text.AttrAt(47, kMinRow), 0x1E);
    EXPECT_EQ(p.text.AttrAt(48, kMaxRow), 0x70);
  }
}

TEST(BifurcationDialogRun, RefusedRangeEntriesThenAnotherChoice) {
  testing::ScratchDir dir;
  const AnimalTable t = testing::TestAnimals();
  // A record 1, B record 2 from the table; the range with refused entries; then new
  // oscillators with A kept and B's menu reached.
  const testing::ProgramRun run = testing::RunKeys(
      "B N Enter N Down Enter 0 . 2 Enter 0 . 5 Enter 0 . 5 Enter 2 . 0 1 Enter 2 Enter "
      "4 9 Enter - 5 Enter 1 0 0 1 Enter 5 0 Enter N D");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(Beeps(*run.device), 6);
  const Platform& p = *run.platform;
  EXPECT_EQ(Text(p, 14, 65, kSummaryA), Summary('A', t[1]));
  EXPECT_EQ(Text(p, 14, 65, kSummaryB), Summary('B', t[2]));
  EXPECT_EQ(Text(p, 31, 50, 14), "   Don't change     ");
}

}  // namespace
}  // namespace chorvox

namespace chorvox {
namespace {

void WriteAnimals(const std::vector<uint16_t>& cycleLengths) {
  std::ofstream out("TIERE.DAT", std::ios::binary | std::ios::trunc);
  int n = 0;
  for (const uint16_t length : cycleLengths) {
    AnimalRecord a = Animal(length, 0.5, {0.05, 0.2, 0, 0}, {-0.3, 0.2, 0, 0});
    a.number = std::to_string(++n);
    uint8_t bytes[kAnimalRecordBytes];
    EncodeAnimalRecord(a, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
}

TEST(ChorusDialogRun, UnusablePairIsRefusedAndBChosenAgain) {
  testing::ScratchDir dir(false);
  WriteAnimals({4000, 9, 0});  // 9 ms gets no step against 4000 ms; 0 ms is unusable
  // A = record 1; B = record 2 is refused; B's menu again: record 3 beeps in the table,
  // record 1 is taken. Then New oscillators again, stopping at A's menu.
  const testing::ProgramRun run =
      testing::RunKeys("C N N Enter N Down Enter N Down Down Enter Up Up Enter N");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(Beeps(*run.device), 2);
  const Platform& p = *run.platform;
  EXPECT_EQ(Text(p, 14, 65, kSummaryA), "System A: Nr   1;  72 dB; 4000 ms; Discontin: 0.5000");
  EXPECT_EQ(Text(p, 14, 65, kSummaryB), "System B: Nr   1;  72 dB; 4000 ms; Discontin: 0.5000");
}

TEST(ChorusDialogRun, RefusedBStopsAtItsMenuAgain) {
  testing::ScratchDir dir(false);
  WriteAnimals({4000, 9});
  const testing::ProgramRun run = testing::RunKeys("C N N Enter N Down Enter");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(Beeps(*run.device), 1);
  const Platform& p = *run.platform;
  EXPECT_EQ(Text(p, 14, 65, kSummaryB), "System B: Nr    ;     dB;    0 ms; Discontin: 0.0000");
  EXPECT_EQ(Text(p, 31, 49, 10), "    OSCILLATOR B   ");
}

TEST(ChorusDialogRun, EmptyAnimalFileRunsNoAnalysis) {
  testing::ScratchDir dir(false);
  WriteAnimals({});
  // P (Phase-Coupling-Map) asks for oscillators; the table says the file is empty; a key
  // ends the dialog without oscillators, so the next P asks again.
  {
    const testing::ProgramRun run = testing::RunKeys("C P N");
    ASSERT_TRUE(run.scriptEnded);
    std::string table;
    for (int row = 7; row <= 21; ++row) table += Text(*run.platform, 15, 65, row);
    EXPECT_NE(table.find("No animals in TIERE.DAT"), std::string::npos);
  }
  const testing::ProgramRun run = testing::RunKeys("C P N x P");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_FALSE(run.platform->gfx.IsOpen());
  EXPECT_EQ(Text(*run.platform, 14, 65, kSummaryA),
            "System A: Nr    ;     dB;    0 ms; Discontin: 0.0000");
  EXPECT_EQ(Text(*run.platform, 31, 49, 10), "    OSCILLATOR A   ");
}

TEST(BifurcationDialogRun, EmptyAnimalFileRunsNoSweep) {
  testing::ScratchDir dir(false);
  WriteAnimals({});
  const testing::ProgramRun run = testing::RunKeys("B P x");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_FALSE(run.platform->gfx.IsOpen());
  // Back in the Bifurcation menu with the screen as it was.
  EXPECT_EQ(Text(*run.platform, 35, 53, 12), "   BIFURCATION     ");
}

TEST(ChorusDialogRun, MissingAnimalFileEndsTheProgramWithTheErrorNumber) {
  testing::ScratchDir dir(false);
  const testing::ProgramRun run = testing::RunKeys("C P N");
  EXPECT_FALSE(run.scriptEnded);
  EXPECT_EQ(run.exitCode, ENOENT);
}

}  // namespace
}  // namespace chorvox
