// SPDX-License-Identifier: MIT
#pragma once
// The PC keyboard as the program reads it: one table from a key (with its modifier class) to
// the codes ReadKey gives, shared by the key script, the desktop window and the browser, so
// that a key gives the same codes wherever it is pressed.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace chorvox {

// The keys that give codes of their own. Letters give codes only with Ctrl; typed characters
// (letters, digits, Space with the window's text input) arrive as text instead.
// clang-format off
enum class PcKey {
  kEnter, kEsc, kTab, kBackspace, kSpace,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // The keypad: Enter always, the cursor block only while Num Lock is off.
  kKeypadEnter, kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6,
  kKeypad7, kKeypad8, kKeypad9, kKeypadPeriod,
  kA, kZ = kA + 25,
};
// clang-format on

// The modifier that chooses the row: Alt before Ctrl before Shift, as the PC keyboard does.
enum class KeyMods { kNone, kShift, kCtrl, kAlt };
KeyMods KeyModsOf(bool shift, bool ctrl, bool alt);

constexpr PcKey LetterKey(char lowercase) {
  return static_cast<PcKey>(static_cast<int>(PcKey::kA) + (lowercase - 'a'));
}
constexpr PcKey FunctionKey(int n) {  // 1..12
  return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1);
}

// The codes of a key: one character code, or 0 and the scan code of an extended key; empty
// when the key gives none. A modifier without a row of its own gives the plain key's codes
// (Shift+Up is Up); the keypad's cursor block gives none while Num Lock is on.
std::vector<uint8_t> PcKeyCodes(PcKey key, KeyMods mods, bool numLock = false);

// The code page 437 codes of typed text; characters without a code page 437 form and
// control characters are dropped.
std::vector<uint8_t> TextCodesFor(std::string_view utf8);

// A key as the key script names it: Enter Esc Tab Backspace Space Up Down Left Right Home End
// PgUp PgDn Insert Delete F1..F12 Ctrl+Left Ctrl+Right, in any case.
struct NamedKey {
  PcKey key;
  KeyMods mods;
};
std::optional<NamedKey> KeyNamed(std::string_view name);

}  // namespace chorvox
