// SPDX-License-Identifier: MIT
#pragma once
// SHA-256 of a byte string, to recognise a file by its content.
#include <string>
#include <string_view>

namespace chorvox {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace chorvox
