// SPDX-License-Identifier: MIT
#include "dialogs/animal_chooser.h"

#include <algorithm>
#include <string>

#include "textui/text_utils.h"

namespace chorvox {
namespace {

// The animal table's window on the screen and its inner size.
constexpr int kTableX1 = 15, kTableY1 = 7, kTableX2 = 65, kTableY2 = 21;
constexpr int kTableW = 50, kTableH = 15;
constexpr int kVisibleRows = 11;
constexpr size_t kRowColumns = 46;  // a row runs from column 4 to column 49, before the frame

// Code page 437 frame characters.
constexpr uint8_t kDoubleH = 205, kSingleH = 196, kDoubleV = 186, kSingleV = 179;
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomRight = 188, kBottomLeft = 200;
constexpr uint8_t kTeeLeft = 199, kTeeRight = 182, kTeeTop = 209, kCross = 197;

void PutChar(Platform& p, int x, int y, uint8_t c) {
  p.text.GotoXY(x, y);
  p.text.WriteChar(c);
}

void SelectTableWindow(Platform& p) {
  p.text.SetWindow(kTableX1, kTableY1, kTableX2, kTableY2);
}

// Reads one key; an extended key comes back as its scan code plus 256.
int ReadKeyCode(Platform& p) {
  const int c = p.device.ReadKey();
  if (c != 0) return c;
  return 256 + p.device.ReadKey();
}

// Shown in the table's window when the file holds no animal that can be taken; waits for a
// key.
void ShowNoAnimals(Platform& p, const std::string& first, const std::string& second) {
  p.text.SetTextColor(15);
  p.text.SetTextBackground(1);
  const std::string lines[] = {first, second, "", "Press any key"};
  int row = 6;
  for (const std::string& line : lines) {
    p.text.GotoXY(static_cast<int>(kTableW + 1 - line.size()) / 2 + 1, row++);
    p.text.Write(line);
  }
  ReadKeyCode(p);
}

}  // namespace

void DrawAnimalTable(Platform& p) {
  SelectTableWindow(p);
  p.text.SetTextColor(15);
  p.text.SetTextBackground(1);
  p.text.ClearScreen();
  const int w = kTableW, h = kTableH;
  for (int x = 3; x <= w; ++x) {
    PutChar(p, x, 1, kDoubleH);
    PutChar(p, x, h, kDoubleH);
    PutChar(p, x, 3, kSingleH);
  }
  for (int y = 2; y <= h; ++y) {
    PutChar(p, 2, y, kDoubleV);
    PutChar(p, w, y, kDoubleV);
  }
  PutChar(p, 2, 1, kTopLeft);
  PutChar(p, w, 1, kTopRight);
  PutChar(p, w, h, kBottomRight);
  PutChar(p, 2, h, kBottomLeft);
  PutChar(p, 2, 3, kTeeLeft);
  PutChar(p, w, 3, kTeeRight);
  for (int x : {9, 19, 29, 39}) {
    PutChar(p, x, 1, kTeeTop);
    PutChar(p, x, 2, kSingleV);
    PutChar(p, x, 3, kCross);
  }
  const std::pair<int, const char*> heads[] = {
      {12, "Animal"}, {21, "Intens."}, {31, "Length"}, {42, "Discont"}};
  for (const auto& [x, head] : heads) {
    p.text.GotoXY(x, 2);
    p.text.Write(head);
  }
}

void DrawAnimalRows(Platform& p, const AnimalTable& animals, int first, int selected, int count) {
  SelectTableWindow(p);
  const int visible = std::min(count, kVisibleRows);
  const std::string bar(1, static_cast<char>(kSingleV));
  for (int i = first; i <= first + visible - 1; ++i) {
    if (i < 1 || i > kMaxAnimals) continue;
    const AnimalRecord& animal = animals[static_cast<size_t>(i)];
    if (i == selected) {
      p.text.SetTextColor(0);
      p.text.SetTextBackground(3);
    } else {
      p.text.SetTextColor(15);
      p.text.SetTextBackground(1);
    }
    std::string line(1, ' ');
    for (const std::string& part :
         {FormatInt(i, 3), std::string(" "), bar, std::string(3, ' '), PadLeft(animal.number, 3),
          std::string(3, ' '), bar, std::string(3, ' '), PadLeft(animal.intensity, 3),
          std::string(3, ' '), bar, std::string(3, ' '), FormatInt(animal.cycleLength, 4),
          std::string(2, ' '), bar, std::string(2, ' '), FormatReal(animal.discontinuity, 6, 4),
          std::string(" ")}) {
      line += part;
    }
    // Values too wide for their columns must not run over the frame or scroll the window.
    if (line.size() > kRowColumns) line.resize(kRowColumns);
    p.text.GotoXY(4, i - first + 4);
    p.text.Write(line);
  }
}

int ChooseAnimalRow(Platform& p, const AnimalTable& animals, int count) {
  count = std::min(count, kMaxAnimals);
  if (count < 1) return 0;
  int selected = 1, first = 1;
  DrawAnimalRows(p, animals, first, selected, count);
  for (;;) {
    const int key = ReadKeyCode(p);
    bool redraw = true;
    switch (key) {
      case key::kEnter:
        // A record the model cannot compute with is not taken.
        if (AnimalProblem(animals[static_cast<size_t>(selected)]).empty()) return selected;
        Beep(p);
        redraw = false;
        break;
      case 256 + scan::kUp:
        if (selected > 1) {
          --selected;
          if (selected < first) --first;
        }
        break;
      case 256 + scan::kDown:
        if (selected < count) {
          ++selected;
          if (selected >= first + kVisibleRows) ++first;
        }
        break;
      case 256 + scan::kPgUp:
        first = first > kVisibleRows ? first - kVisibleRows : 1;
        selected = std::max(selected - kVisibleRows, 1);
        break;
      case 256 + scan::kPgDn:
        if (count > kVisibleRows) {
          first = first < count - 2 * kVisibleRows ? first + kVisibleRows : count - 10;
          selected = std::min(selected + kVisibleRows, count);
        } else {
          selected = count;
        }
        break;
      default:
        Beep(p);
        redraw = key >= 256;
        break;
    }
    if (redraw) DrawAnimalRows(p, animals, first, selected, count);
  }
}

void LoadAndChooseAnimal(Platform& p, const std::string& fileName, AnimalRecord& animal) {
  DrawAnimalTable(p);
  AnimalTable animals{};
  // The program's own file: a FIFO or a device under its name is refused, never waited on.
  const int count = std::min(ReadAnimalFile(fileName, animals, InputKind::kDataFile), kMaxAnimals);
  int usable = 0;
  for (int n = 1; n <= count; ++n) usable += AnimalProblem(animals[static_cast<size_t>(n)]).empty();
  if (count < 1) {
    ShowNoAnimals(p, "No animals in " + fileName + ":", "the file holds no 64-byte record.");
  } else if (usable == 0) {
    // Without this the table could not be left: Enter refuses every record.
    ShowNoAnimals(p, "No usable animals in " + fileName + ":",
                  "no record has values the model can use.");
  } else {
    animal = animals[static_cast<size_t>(ChooseAnimalRow(p, animals, count))];
  }
  SelectTableWindow(p);
  p.text.ClearScreen();
}

}  // namespace chorvox
