// SPDX-License-Identifier: MIT
#pragma once
// Key scripts for the whole program decoded from arbitrary bytes: one byte, one token of the
// headless device's key script (named keys, typed characters, short waits).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace chorvox::probe {

inline constexpr std::array<const char*, 64> kMonkeyTokens = {
    "Enter", "Esc",  "Tab",       "Backspace",  "Space", "Up",        "Down",     "Left",
    "Right", "Home", "End",       "PgUp",       "PgDn",  "Insert",    "Delete",   "F1",
    "F5",    "F2",   "Ctrl+Left", "Ctrl+Right", "C",     "B",         "P",        "R",
    "S",     "O",    "N",         "A",          "D",     "c",         "p",        "s",
    "r",     "n",    "0",         "1",          "2",     "3",         "4",        "5",
    "9",     ".",    "-",         "x",          "Enter", "Esc",       "Down",     "Up",
    "Enter", "Esc",  "Space",     "1",          "2",     "wait:0.05", "wait:0.3", "wait:1",
    "Enter", "Down", "Right",     "Left",       "Esc",   "Q",         "Enter",    "N"};

// At most maxKeys tokens, one per byte.
inline std::string MonkeyScript(const uint8_t* data, size_t size, size_t maxKeys) {
  std::string script;
  for (size_t i = 0; i < size && i < maxKeys; ++i) {
    script += kMonkeyTokens[data[i] % kMonkeyTokens.size()];
    script += ' ';
  }
  return script;
}

}  // namespace chorvox::probe
