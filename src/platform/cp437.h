// SPDX-License-Identifier: MIT
#pragma once
// Code page 437: the character set of every text the program shows. Program texts are
// std::string holding code page 437 bytes; source literals are written in UTF-8 and
// converted with Cp437().
#include <cstdint>
#include <string>
#include <string_view>

namespace chorvox {

// The Unicode code point of a code page 437 byte (0x00..0x1F as the PC glyphs).
char32_t CodePointFromCp437(uint8_t c);
// The code page 437 byte of a code point, or -1 when there is none.
int Cp437FromCodePoint(char32_t cp);
// UTF-8 to code page 437; characters without a code page 437 form become '?'.
std::string Cp437(std::string_view utf8);
// Like Cp437 but reports failure: returns false (and the byte offset) on invalid UTF-8 or
// a character outside code page 437.
bool TryCp437(std::string_view utf8, std::string& out, size_t* badOffset = nullptr);
// Code page 437 to UTF-8.
std::string Utf8FromCp437(std::string_view cp437);

}  // namespace chorvox
