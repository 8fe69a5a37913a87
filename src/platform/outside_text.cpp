// SPDX-License-Identifier: MIT
#include "platform/outside_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace chorvox {
namespace {

// A leading '+' is taken here: from_chars reads only a minus sign.
std::string_view WithoutPlus(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
    return text.substr(1);
  }
  return text;
}

// The length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
size_t Utf8Length(std::string_view s, char32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are no valid UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[u >> 4];
    out += kHex[u & 0x0F];
  }
}

// Appends the printable form of up to `most` characters of `bytes`; returns whether all fit.
bool AppendPrintable(std::string& out, std::string_view bytes, size_t most) {
  size_t shown = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    if (shown == most) return false;
    char32_t cp = 0;
    const size_t n = Utf8Length(bytes.substr(at), cp);
    if (n == 0) {
      AppendEscaped(out, bytes.substr(at, 1));
      at += 1;
    } else {
      if (IsControl(cp)) {
        AppendEscaped(out, bytes.substr(at, n));
      } else {
        out.append(bytes.substr(at, n));
      }
      at += n;
    }
    ++shown;
  }
  return true;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, long long& value) {
  text = WithoutPlus(text);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

bool ParseRealNumber(std::string_view text, double& value) {
  // The syntax checked here, so that strtod's other forms (hexadecimal, inf, nan, leading
  // blanks) are never taken: [+-] digits [. digits] [e [+-] digits], or [+-] . digits [...].
  size_t at = 0;
  const auto digits = [&] {
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  if (at != text.size()) return false;
  const std::string number(text);
  errno = 0;
  const double read = std::strtod(number.c_str(), nullptr);
  // Beyond the range of a double, either way, is no number it can hold.
  if (errno == ERANGE || !std::isfinite(read)) return false;
  value = read;
  return true;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  AppendPrintable(out, bytes, bytes.size());
  return out;
}

std::string EchoToken(std::string_view bytes, size_t most) {
  std::string out;
  if (!AppendPrintable(out, bytes, most)) out += "...";
  return out;
}

bool EchoesWhole(std::string_view bytes, size_t most) {
  std::string out;
  return AppendPrintable(out, bytes, most);
}

}  // namespace chorvox
