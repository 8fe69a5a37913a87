// SPDX-License-Identifier: MIT
#pragma once
// Text that comes from outside the program: numbers as the command line and the key scripts
// write them, and bytes echoed in a message, made safe to print on a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace chorvox {

// Numbers in one syntax everywhere: an optional sign and decimal digits (a real may add a
// fraction and an exponent); no blanks, no hexadecimal, nothing after the number. Reals must
// be finite.
bool ParseWholeNumber(std::string_view text, long long& value);
bool ParseRealNumber(std::string_view text, double& value);

// The bytes as they may be shown: valid UTF-8 stays as it is; control characters (C0, DEL,
// C1), and so the start of every escape sequence, and bytes that are no valid UTF-8 become
// \xNN. A NUL is shown like any other control character.
std::string Printable(std::string_view bytes);

// The same for one echoed token, cut after `most` characters (an escaped byte counts as one)
// with "..." in place of the rest.
constexpr size_t kEchoedCharacters = 32;
std::string EchoToken(std::string_view bytes, size_t most = kEchoedCharacters);
// Whether EchoToken shows the bytes whole, without cutting them.
bool EchoesWhole(std::string_view bytes, size_t most = kEchoedCharacters);

}  // namespace chorvox
