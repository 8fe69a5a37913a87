// SPDX-License-Identifier: MIT
// The animal table on the headless device: paging, selection, formats, refused records.
#include "dialogs/animal_chooser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/errors.h"
#include "support/program_run.h"

namespace chorvox {
namespace {

// Screen rows of the table's window (15, 7)-(65, 21): visible row k (1..11) is screen row 9 + k.
constexpr int kFirstRowOnScreen = 10;

AnimalRecord Numbered(int n) {
  AnimalRecord a;
  a.number = std::to_string(n);
  a.intensity = std::string("70");
  a.cycleLength = static_cast<uint16_t>(1000 + 10 * n);
  a.discontinuity = 0.5;
  return a;
}

AnimalTable Table(int count) {
  AnimalTable t{};
  for (int n = 1; n <= count; ++n) t[n] = Numbered(n);
  return t;
}

struct Screen {
  HeadlessDevice device;
  Platform p{device};
  explicit Screen(const std::string& keys) : device(ParseKeyScript(keys)) {}

  std::string Text(int x1, int x2, int row) const {
    std::string s;
    for (int x = x1; x <= x2; ++x) s.push_back(static_cast<char>(p.text.CharAt(x, row)));
    return s;
  }
  // The record number shown in visible row k (screen columns 19..21).
  int RecordInRow(int k) const { return std::stoi(Text(19, 21, kFirstRowOnScreen + k - 1)); }
  bool RowSelected(int k) const { return p.text.AttrAt(18, kFirstRowOnScreen + k - 1) == 0x30; }
  int Beeps() const {
    int n = 0;
    for (const SoundEvent& e : device.Sounds()) n += e.frequencyHz == 1000;
    return n;
  }
};

struct PagingCase {
  const char* keys;
  int count;
  int chosen;
  int topRow;  // record in the first visible row
};

TEST(ChooseAnimalRow, Paging) {
  const PagingCase cases[] = {
      {"Enter", 3, 1, 1},
      {"PgDn Enter", 3, 3, 1},
      {"PgDn PgUp Enter", 3, 1, 1},
      {"Up Enter", 3, 1, 1},
      {"Down Down Down Down Enter", 3, 3, 1},
      {"PgDn Enter", 30, 12, 12},
      {"PgDn PgDn Enter", 30, 23, 20},
      {"PgDn PgDn PgDn Enter", 30, 30, 20},
      {"PgDn PgDn PgUp Enter", 30, 12, 9},
      {"Down Down Down Down Down Down Down Down Down Down Enter", 30, 11, 1},
      {"Down Down Down Down Down Down Down Down Down Down Down Enter", 30, 12, 2},
      {"PgDn Up Enter", 30, 11, 11},
      // After PgDn from first = count - 22 the selection sits above the visible rows.
      {"PgDn PgUp Down Down Down Down Down Down Down Down PgDn Enter", 30, 20, 12},
      // Down 17 times: first = 8 = count - 22; Up 10 times selects the top row 8; PgDn then
      // shows 20..30 with record 19 selected.
      {"Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
       "Up Up Up Up Up Up Up Up Up Up PgDn Enter",
       30, 19, 20},
      {"PgDn Enter", 11, 11, 1},
      {"PgDn Enter", 12, 12, 2},
  };
  for (const PagingCase& c : cases) {
    Screen s(c.keys);
    const AnimalTable t = Table(c.count);
    DrawAnimalTable(s.p);
    EXPECT_EQ(ChooseAnimalRow(s.p, t, c.count), c.chosen) << c.keys << " / " << c.count;
    EXPECT_EQ(s.RecordInRow(1), c.topRow) << c.keys << " / " << c.count;
    const int visible = std::min(c.count, 11);
    for (int k = 1; k <= visible; ++k) {
      EXPECT_EQ(s.RecordInRow(k), c.topRow + k - 1);
      EXPECT_EQ(s.RowSelected(k), c.topRow + k - 1 == c.chosen) << c.keys << " row " << k;
    }
    EXPECT_EQ(s.Beeps(), 0) << c.keys;
  }
}

TEST(ChooseAnimalRow, OtherKeysBeep) {
  Screen s("x Left Down Enter");
  const AnimalTable t = Table(3);
  DrawAnimalTable(s.p);
  EXPECT_EQ(ChooseAnimalRow(s.p, t, 3), 2);
  EXPECT_EQ(s.Beeps(), 2);
}

TEST(ChooseAnimalRow, UnusableRecordIsNotTaken) {
  Screen s("Enter Down Enter");
  AnimalTable t = Table(3);
  t[1].cycleLength = 0;
  DrawAnimalTable(s.p);
  EXPECT_EQ(ChooseAnimalRow(s.p, t, 3), 2);
  EXPECT_EQ(s.Beeps(), 1);
}

TEST(DrawAnimalRows, RowLayoutAndFormats) {
  Screen s("");
  AnimalTable t = Table(2);
  t[2].number = std::string("12a");
  t[2].intensity = std::string("5");
  t[2].cycleLength = 900;
  t[2].discontinuity = 0.5;
  DrawAnimalTable(s.p);
  DrawAnimalRows(s.p, t, 1, 1, 2);
  // Columns 4..48 of the window are screen columns 18..62; the frame's bars fall in place.
  const std::string expected = std::string("   2 ") + '\xB3' + "   12a   " + '\xB3' + "     5   " +
                               '\xB3' + "    900  " + '\xB3' + "  0.5000 ";
  EXPECT_EQ(s.Text(18, 62, 11), expected);
  EXPECT_EQ(s.p.text.AttrAt(18, 11), 0x1F);  // white on blue
  EXPECT_EQ(s.p.text.AttrAt(62, 10), 0x30);  // selected: black on cyan
  // Frame and heads.
  EXPECT_EQ(s.Text(15, 65, 7), ' ' + std::string(1, '\xC9') + std::string(6, '\xCD') + '\xD1' +
                                   std::string(9, '\xCD') + '\xD1' + std::string(9, '\xCD') +
                                   '\xD1' + std::string(9, '\xCD') + '\xD1' +
                                   std::string(10, '\xCD') + '\xBB' + ' ');
  EXPECT_EQ(s.Text(26, 31, 8), "Animal");
  EXPECT_EQ(s.Text(35, 41, 8), "Intens.");
  EXPECT_EQ(s.Text(45, 50, 8), "Length");
  EXPECT_EQ(s.Text(56, 62, 8), "Discont");
  EXPECT_EQ(s.p.text.CharAt(16, 9), 0xC7);
  EXPECT_EQ(s.p.text.CharAt(43, 9), 0xC5);
  EXPECT_EQ(s.p.text.CharAt(64, 9), 0xB6);
  EXPECT_EQ(s.p.text.CharAt(16, 21), 0xC8);
  EXPECT_EQ(s.p.text.CharAt(64, 21), 0xBC);
  EXPECT_EQ(s.p.text.CharAt(65, 21), ' ');
  EXPECT_EQ(s.p.text.AttrAt(65, 21), 0x1F);
}

TEST(DrawAnimalRows, WideValuesStayInsideTheFrame) {
  Screen s("");
  AnimalTable t = Table(1);
  t[1].cycleLength = 65535;
  t[1].discontinuity = 1e300;
  DrawAnimalTable(s.p);
  DrawAnimalRows(s.p, t, 1, 1, 1);
  EXPECT_EQ(s.p.text.CharAt(64, 10), 0xBA);  // the right edge is intact
  EXPECT_EQ(s.p.text.CharAt(16, 11), 0xBA);  // nothing wrapped into the next row
  EXPECT_EQ(s.p.text.CharAt(18, 11), ' ');
}

// A row one column wider than the usual 45, a cycle of 32767 ms, shows whole up to the column
// before the frame, the selection bar with it.
TEST(DrawAnimalRows, LongestCycleShowsWholeUpToTheFrame) {
  Screen s("");
  AnimalTable t = Table(1);
  t[1].cycleLength = 32767;
  t[1].discontinuity = 0.5;
  DrawAnimalTable(s.p);
  DrawAnimalRows(s.p, t, 1, 1, 1);
  EXPECT_EQ(s.Text(47, 63, 10), std::string("32767  ") + '\xB3' + "  0.5000 ");
  EXPECT_EQ(s.p.text.AttrAt(63, 10), 0x30);  // the selection bar reaches the frame
  EXPECT_EQ(s.p.text.CharAt(64, 10), 0xBA);
}

void WriteRecords(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary);
  for (int n = 1; n <= count; ++n) {
    uint8_t bytes[kAnimalRecordBytes];
    EncodeAnimalRecord(Numbered(n), bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
}

TEST(LoadAndChooseAnimal, CopiesTheChosenRecord) {
  testing::ScratchDir dir(false);
  WriteRecords("A.DAT", 60);
  // More than 50 records: the first 50 are offered; PgDn four times reaches record 50.
  Screen s("PgDn PgDn PgDn PgDn PgDn Enter");
  AnimalRecord animal;
  LoadAndChooseAnimal(s.p, "A.DAT", animal);
  EXPECT_EQ(animal, Numbered(50));
  // The table's window is cleared afterwards.
  EXPECT_EQ(s.Text(15, 65, 10), std::string(51, ' '));
}

TEST(LoadAndChooseAnimal, EmptyFileSaysSoAndGivesNoAnimal) {
  testing::ScratchDir dir(false);
  WriteRecords("A.DAT", 0);
  Screen s("x");
  AnimalRecord animal;
  HeadlessDevice& d = s.device;
  try {
    LoadAndChooseAnimal(s.p, "A.DAT", animal);
  } catch (const ScriptEnded&) {
    FAIL() << "waited for more than one key";
  }
  EXPECT_TRUE(animal.number.empty());
  EXPECT_TRUE(d.ScriptUsedUp());
  // The message stays visible until the key: run again and stop at the wait.
  Screen waiting("");
  EXPECT_THROW(LoadAndChooseAnimal(waiting.p, "A.DAT", animal), ScriptEnded);
  std::string screen;
  for (int row = 7; row <= 21; ++row) screen += waiting.Text(15, 65, row);
  EXPECT_NE(screen.find("No animals in A.DAT"), std::string::npos);
  EXPECT_NE(screen.find("Press any key"), std::string::npos);
}

TEST(LoadAndChooseAnimal, FileWithoutUsableRecordsSaysSo) {
  testing::ScratchDir dir(false);
  {
    std::ofstream out("A.DAT", std::ios::binary);
    AnimalRecord a = Numbered(1);
    a.cycleLength = 0;
    uint8_t bytes[kAnimalRecordBytes];
    EncodeAnimalRecord(a, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  Screen waiting("");
  AnimalRecord animal;
  EXPECT_THROW(LoadAndChooseAnimal(waiting.p, "A.DAT", animal), ScriptEnded);
  std::string screen;
  for (int row = 7; row <= 21; ++row) screen += waiting.Text(15, 65, row);
  EXPECT_NE(screen.find("No usable animals in A.DAT"), std::string::npos);
  Screen s("Enter");
  LoadAndChooseAnimal(s.p, "A.DAT", animal);
  EXPECT_TRUE(animal.number.empty());
  EXPECT_TRUE(s.device.ScriptUsedUp());
}

TEST(LoadAndChooseAnimal, MissingFileIsAnIoError) {
  testing::ScratchDir dir(false);
  Screen s("Enter");
  AnimalRecord animal;
  EXPECT_THROW(LoadAndChooseAnimal(s.p, "TIERE.DAT", animal), IoError);
}

}  // namespace
}  // namespace chorvox
