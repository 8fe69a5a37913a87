// SPDX-License-Identifier: MIT
#include "textui/text_utils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "platform/own_files.h"

namespace chorvox {
namespace {

constexpr size_t kMaxFileName = 12;
constexpr int kBlocks = 32, kBlockBytes = 128;
static_assert(kBlocks * kBlockBytes == TextPage::kPageBytes);

// Writes `count` copies of one character at the cursor.
void WriteRepeated(TextPage& t, uint8_t c, int count) {
  for (int i = 0; i < count; ++i) t.WriteChar(c);
}

std::string CutFileName(std::string_view fileName) {
  return std::string(fileName.substr(0, kMaxFileName));
}

}  // namespace

void Beep(Platform& p) {
  p.device.Sound(1000);
  p.device.Delay(250);
  p.device.NoSound();
}

void ShowField(Platform& p, int x, int y, std::string_view label, int labelColor,
               int labelBackground, std::string_view value, int width, int valueColor,
               int valueBackground) {
  TextPage& t = p.text;
  t.GotoXY(x, y);
  t.SetTextColor(labelColor);
  t.SetTextBackground(labelBackground);
  t.Write(label);
  t.SetTextColor(valueColor);
  t.SetTextBackground(valueBackground);
  t.Write(value, width);
}

// The old value is shown but not edited: the first key starts a new entry. Enter right away,
// or Esc at any time, keeps the old value; after any other key Enter stores the buffer.
void EditField(Platform& p, int x, int y, std::string_view prompt, int promptColor,
               int promptBackground, std::string& field, int width, int fieldColor,
               int fieldBackground) {
  ShowField(p, x, y, prompt, promptColor, promptBackground, field, width, fieldColor,
            fieldBackground);
  TextPage& t = p.text;
  const int fx = x + static_cast<int>(prompt.size());

  std::string buffer;
  bool touched = false;
  int c = 0;
  do {
    c = p.device.ReadKey();
    if (c == 0) {
      p.device.ReadKey();  // the scan code of an extended key is not taken
      Beep(p);
    }
    if (c == key::kBackspace && !buffer.empty()) buffer.pop_back();
    if (c != 0 && c != key::kBackspace && c != key::kEnter && c != key::kEsc) {
      if (static_cast<int>(buffer.size()) < width) {
        buffer.push_back(static_cast<char>(c));
      } else {
        Beep(p);
      }
    }
    if (c != key::kEnter) touched = true;
    t.GotoXY(fx, y);
    t.Write(buffer, width);
  } while (c != key::kEnter && c != key::kEsc);

  if (c == key::kEnter && touched) field = buffer;
}

void DrawDoubleBox(Platform& p, int color) {
  TextPage& t = p.text;
  const TextWindow w = t.GetWindow();
  const int right = w.Width() - 1;  // the box ends one column before the window's last
  const int height = w.Height();
  if (right < 3 || height < 2) return;
  t.SetTextColor(color);
  t.GotoXY(2, 1);
  t.WriteChar(201);  // ╔
  WriteRepeated(t, 205, right - 3);
  t.WriteChar(187);  // ╗
  t.GotoXY(2, height);
  t.WriteChar(200);  // ╚
  WriteRepeated(t, 205, right - 3);
  t.WriteChar(188);  // ╝
  for (int row = 2; row <= height - 1; ++row) {
    t.GotoXY(2, row);
    t.WriteChar(186);  // ║
    t.GotoXY(right, row);
    t.WriteChar(186);
  }
}

void WriteCentered(Platform& p, std::string_view text, int row) {
  TextPage& t = p.text;
  int column = t.GetWindow().Width() / 2 + 1 - static_cast<int>(text.size()) / 2;
  if (column < 1) column = 1;
  t.GotoXY(column, row);
  t.Write(text);
}

void ShadowWindow(Platform& p, int background, bool shadow) {
  TextPage& t = p.text;
  const TextWindow active = t.GetWindow();
  const int width = active.Width();
  const int height = active.Height();
  // Two columns wider and one row taller, kept on the screen.
  const int x2 = std::min(active.x2 + 2, TextPage::kColumns);
  const int y2 = std::min(active.y2 + 1, TextPage::kRows);
  t.SetWindow(active.x1, active.y1, x2, y2);
  t.SetTextBackground(background);
  if (!shadow) {
    t.ClearScreen();
  } else {
    const TextWindow big = t.GetWindow();
    // A cell outside the enlarged window, or its very last cell (writing there would scroll
    // the window), is left out.
    auto put = [&](int col, int row, uint8_t c) {
      if (col > big.Width() || row > big.Height()) return;
      if (col == big.Width() && row == big.Height()) return;
      t.GotoXY(col, row);
      t.WriteChar(c);
    };
    t.SetTextColor(0);
    for (int col = 3; col <= width + 1; ++col) put(col, height + 1, 223);  // ▀
    put(width + 1, 1, 220);                                                // ▄
    for (int row = 2; row <= height; ++row) put(width + 1, row, 219);      // █
  }
  t.SetWindow(active.x1, active.y1, active.x2, active.y2);
}

void SaveTextScreen(Platform& p, std::string_view fileName) {
  const std::string name = CutFileName(fileName);
  std::array<uint8_t, TextPage::kPageBytes> page{};
  p.text.ReadScreenBuffer(page.data());
  errno = 0;
  std::FILE* f = OpenOwnFile(name, true);
  for (int block = 0; block < kBlocks; ++block) {
    if (std::fwrite(page.data() + block * kBlockBytes, kBlockBytes, 1, f) != 1) {
      const int err = errno != 0 ? errno : EIO;
      std::fclose(f);
      ThrowIoError(name, err);
    }
  }
  if (std::fclose(f) != 0) ThrowIoError(name);
}

void RestoreTextScreen(Platform& p, std::string_view fileName) {
  const std::string name = CutFileName(fileName);
  std::array<uint8_t, TextPage::kPageBytes> page{};
  errno = 0;
  std::FILE* f = OpenOwnFile(name, false);
  for (int block = 0; block < kBlocks; ++block) {
    if (std::fread(page.data() + block * kBlockBytes, kBlockBytes, 1, f) != 1) {
      // A file shorter than a page is a read error, not a partly restored screen.
      const bool failed = std::ferror(f) != 0 && errno != 0;
      const int err = failed ? errno : EIO;
      std::fclose(f);
      if (failed) ThrowIoError(name, err);
      throw IoError(name, EIO, "shorter than a saved screen of 4096 bytes");
    }
  }
  std::fclose(f);
  // The page changes only after the whole file was read.
  p.text.WriteScreenBuffer(page.data());
}

}  // namespace chorvox
