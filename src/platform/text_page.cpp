// SPDX-License-Identifier: MIT
#include "platform/text_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace chorvox {

// Text and numbers all go through WriteChar, which stores a character and attribute pair at the
// window-relative cursor and steps on, by way of NewLine and ScrollUp when a row or the window is
// full. The number writers first build a padded string with the free functions at the end. Window,
// cursor and attribute are shared state, and the offset arithmetic relies on the cursor staying
// within the window.
TextPage::TextPage() {
  SetTextMode(3);
}

void TextPage::SetTextMode(int /*mode*/) {
  for (int i = 0; i < kColumns * kRows; ++i) {
    page_[i * 2] = ' ';
    page_[i * 2 + 1] = 0x07;
  }
  for (int i = kColumns * kRows * 2; i < kPageBytes; ++i) page_[i] = 0;
  window_ = TextWindow{};
  attribute_ = 0x07;
  cursorX_ = cursorY_ = 1;
}

void TextPage::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  window_ = TextWindow{x1, y1, x2, y2};
  // The cursor counts from the window's corner, so an old position could lie outside a smaller
  // window.
  cursorX_ = cursorY_ = 1;
}

void TextPage::ClearScreen() {
  for (int row = window_.y1; row <= window_.y2; ++row) {
    for (int col = window_.x1; col <= window_.x2; ++col) {
      page_[Offset(col, row)] = ' ';
      page_[Offset(col, row) + 1] = attribute_;
    }
  }
  cursorX_ = cursorY_ = 1;
}

void TextPage::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > window_.Width() || y > window_.Height()) return;
  cursorX_ = x;
  cursorY_ = y;
}

void TextPage::SetTextColor(int c) {
  int colour = c & 0x0F;
  if (c > 15) colour |= 0x80;
  // Mask 0x70 keeps the background and drops the old blink bit: colour 20 gives 0x84, and a later
  // colour 4 gives 0x04.
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | colour);
}

void TextPage::SetTextBackground(int c) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((c & 7) << 4));
}

void TextPage::ScrollUp() {
  // Rows move from the top down, so each is copied before it is overwritten. A window one row high
  // skips this loop and is just blanked.
  for (int row = window_.y1; row < window_.y2; ++row) {
    std::memmove(&page_[Offset(window_.x1, row)], &page_[Offset(window_.x1, row + 1)],
                 static_cast<size_t>(window_.Width()) * 2);
  }
  for (int col = window_.x1; col <= window_.x2; ++col) {
    page_[Offset(col, window_.y2)] = ' ';
    page_[Offset(col, window_.y2) + 1] = attribute_;
  }
}

void TextPage::NewLine() {
  cursorX_ = 1;
  if (cursorY_ < window_.Height()) {
    ++cursorY_;
  } else {
    ScrollUp();
  }
}

void TextPage::WriteChar(uint8_t c) {
  const int col = window_.x1 + cursorX_ - 1;
  const int row = window_.y1 + cursorY_ - 1;
  page_[Offset(col, row)] = c;
  page_[Offset(col, row) + 1] = attribute_;
  if (cursorX_ < window_.Width()) {
    ++cursorX_;
  } else {
    // The wrap comes at once, not with the next character: filling the window's bottom right cell
    // already scrolls it.
    NewLine();
  }
}

void TextPage::Write(std::string_view cp437) {
  for (char c : cp437) WriteChar(static_cast<uint8_t>(c));
}

void TextPage::Write(std::string_view cp437, int width) {
  Write(PadLeft(cp437, width));
}

void TextPage::WriteInt(long long value, int width) {
  Write(FormatInt(value, width));
}

void TextPage::WriteReal(double value, int width, int decimals) {
  Write(FormatReal(value, width, decimals));
}

void TextPage::WriteLine() {
  NewLine();
}

void TextPage::ReadScreenBuffer(uint8_t* out) const {
  std::memcpy(out, page_.data(), kPageBytes);
}

void TextPage::WriteScreenBuffer(const uint8_t* in) {
  // Only the cells change; window, cursor and attribute stay as they were.
  std::memcpy(page_.data(), in, kPageBytes);
}

std::string PadLeft(std::string_view text, int width) {
  std::string out;
  // The signed comparison comes first, so a negative width adds no blanks and the unsigned
  // subtraction cannot wrap.
  if (static_cast<int>(text.size()) < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

std::string FormatReal(double value, int width, int decimals) {
  if (!std::isfinite(value))
    return PadLeft(std::isnan(value) ? "NAN" : (value > 0 ? "+INF" : "-INF"), width);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  // printf rounds an exact tie to even; a PC console rounds it away from zero.
  char wide[512];
  // Forty more digits expose the stored binary value: 0.125 at two decimals is a tie, but 0.15 at
  // one is stored slightly lower and is not.
  std::snprintf(wide, sizeof wide, "%.*f", decimals + 40, value);
  std::string w = wide;
  const size_t point = w.find('.');
  const size_t tieDigit = point + 1 + static_cast<size_t>(decimals);
  if (point != std::string::npos && tieDigit < w.size() && w[tieDigit] == '5' &&
      w.find_first_not_of('0', tieDigit + 1) == std::string::npos) {
    // For 0.125 at two decimals, 12.5 is floored to 12, raised to 13 and divided back to 0.13,
    // where printf gave 0.12; the sign is set apart, so -0.125 gives -0.13.
    const double scale = std::pow(10.0, decimals);
    const double away =
        (value < 0 ? -1.0 : 1.0) * (std::floor(std::fabs(value) * scale) + 1.0) / scale;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, away);
    s = buf;
  }
  // Negative zero shows as zero.
  if (value == 0.0 && s[0] == '-') s.erase(0, 1);
  return PadLeft(s, width);
}

std::string FormatInt(long long value, int width) {
  return PadLeft(std::to_string(value), width);
}

}  // namespace chorvox
