// SPDX-License-Identifier: MIT
#include "platform/keys.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/cp437.h"

namespace chorvox {
namespace {

// One row of the key table. A key has a row for each modifier that changes its codes; its kNone
// row also serves the modifiers that have none.
struct KeyBinding {
  PcKey key;
  KeyMods mods;
  int code;       // a character, or the scan code of an extended key
  bool extended;  // true: the program reads 0, then `code`
};

// Relies on the order of PcKey: kKeypad0 to kKeypadPeriod must stay together, and kKeypadEnter
// must stay outside them, as it works with Num Lock on too.
bool IsKeypadCursor(PcKey key) {
  return key >= PcKey::kKeypad0 && key <= PcKey::kKeypadPeriod;
}

// Different keys may share codes: Ctrl+M gives 13 as Enter does, and keypad 8 gives 0 and 72 as Up
// does. A key without any row, such as kKeypad5, gives no codes.
std::vector<KeyBinding> BuildKeyTable() {
  using K = PcKey;
  using M = KeyMods;
  std::vector<KeyBinding> t = {
      // key              mods     code ext
      {K::kEnter, M::kNone, 13, false},
      {K::kEnter, M::kCtrl, 10, false},
      {K::kKeypadEnter, M::kNone, 13, false},
      {K::kKeypadEnter, M::kCtrl, 10, false},
      {K::kEsc, M::kNone, 27, false},
      {K::kTab, M::kNone, 9, false},
      {K::kTab, M::kShift, 15, true},
      {K::kTab, M::kCtrl, 148, true},
      {K::kBackspace, M::kNone, 8, false},
      {K::kBackspace, M::kCtrl, 127, false},
      {K::kBackspace, M::kAlt, 14, true},
      {K::kSpace, M::kNone, 32, false},
      {K::kUp, M::kNone, 72, true},
      {K::kUp, M::kCtrl, 141, true},
      {K::kUp, M::kAlt, 152, true},
      {K::kDown, M::kNone, 80, true},
      {K::kDown, M::kCtrl, 145, true},
      {K::kDown, M::kAlt, 160, true},
      {K::kLeft, M::kNone, 75, true},
      {K::kLeft, M::kCtrl, 115, true},
      {K::kLeft, M::kAlt, 155, true},
      {K::kRight, M::kNone, 77, true},
      {K::kRight, M::kCtrl, 116, true},
      {K::kRight, M::kAlt, 157, true},
      {K::kHome, M::kNone, 71, true},
      {K::kHome, M::kCtrl, 119, true},
      {K::kHome, M::kAlt, 151, true},
      {K::kEnd, M::kNone, 79, true},
      {K::kEnd, M::kCtrl, 117, true},
      {K::kEnd, M::kAlt, 159, true},
      {K::kPgUp, M::kNone, 73, true},
      {K::kPgUp, M::kCtrl, 132, true},
      {K::kPgUp, M::kAlt, 153, true},
      {K::kPgDn, M::kNone, 81, true},
      {K::kPgDn, M::kCtrl, 118, true},
      {K::kPgDn, M::kAlt, 161, true},
      {K::kInsert, M::kNone, 82, true},
      {K::kInsert, M::kCtrl, 146, true},
      {K::kInsert, M::kAlt, 162, true},
      {K::kDelete, M::kNone, 83, true},
      {K::kDelete, M::kCtrl, 147, true},
      {K::kDelete, M::kAlt, 163, true},
      {K::kF11, M::kNone, 133, true},
      {K::kF12, M::kNone, 134, true},
      // The keypad's cursor block while Num Lock is off.
      {K::kKeypad8, M::kNone, 72, true},
      {K::kKeypad2, M::kNone, 80, true},
      {K::kKeypad4, M::kNone, 75, true},
      {K::kKeypad4, M::kCtrl, 115, true},
      {K::kKeypad6, M::kNone, 77, true},
      {K::kKeypad6, M::kCtrl, 116, true},
      {K::kKeypad7, M::kNone, 71, true},
      {K::kKeypad1, M::kNone, 79, true},
      {K::kKeypad9, M::kNone, 73, true},
      {K::kKeypad3, M::kNone, 81, true},
      {K::kKeypad0, M::kNone, 82, true},
      {K::kKeypadPeriod, M::kNone, 83, true},
  };
  // F1..F10, plain and with Shift, Ctrl and Alt.
  for (int i = 0; i < 10; ++i) {
    // The codes run on with the key number. For F3, i is 2: 61 plain, 86 with Shift, 96 with Ctrl
    // and 106 with Alt. F11 and F12 do not continue these runs, so they have plain rows of their
    // own above.
    const PcKey f = FunctionKey(1 + i);
    t.push_back({f, M::kNone, 59 + i, true});
    t.push_back({f, M::kShift, 84 + i, true});
    t.push_back({f, M::kCtrl, 94 + i, true});
    t.push_back({f, M::kAlt, 104 + i, true});
  }
  // Ctrl+A..Ctrl+Z give the control characters 1..26.
  for (int i = 0; i < 26; ++i)
    t.push_back({LetterKey(static_cast<char>('a' + i)), M::kCtrl, 1 + i, false});
  return t;
}

// Built at the first call and kept for the life of the program, so pointers into it stay valid.
const std::vector<KeyBinding>& KeyTable() {
  static const std::vector<KeyBinding> table = BuildKeyTable();
  return table;
}

// The sizes are compared first because std::equal is given no end for b. The casts are needed
// because std::tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Just one modifier survives: Ctrl+Alt+F1 counts as Alt+F1 and gives 0 and 104.
KeyMods KeyModsOf(bool shift, bool ctrl, bool alt) {
  if (alt) return KeyMods::kAlt;
  if (ctrl) return KeyMods::kCtrl;
  if (shift) return KeyMods::kShift;
  return KeyMods::kNone;
}

// Searches the table for the exact modifier and remembers the key's plain row on the way as the
// fallback. An empty result means that the key gives nothing to read.
std::vector<uint8_t> PcKeyCodes(PcKey key, KeyMods mods, bool numLock) {
  if (numLock && IsKeypadCursor(key)) return {};
  const KeyBinding* plain = nullptr;
  const KeyBinding* found = nullptr;
  for (const KeyBinding& b : KeyTable()) {
    if (b.key != key) continue;
    // An exact row wins wherever it stands, so the plain row may come before or after it in the
    // table.
    if (b.mods == mods) {
      found = &b;
      break;
    }
    if (b.mods == KeyMods::kNone) plain = &b;
  }
  // Ctrl with a letter has its own rows; other keys without a row for the modifier give
  // their plain code, as on a PC (Shift+Up is Up).
  if (found == nullptr) found = plain;
  // Reached by a letter without Ctrl, which has no plain row to fall back on: Alt+A gives nothing.
  if (found == nullptr) return {};
  // The leading 0 tells the reader that a scan code follows, so Up gives 0 and 72. The largest
  // code in the table is 163, so the cast to a byte loses nothing.
  if (found->extended) return {0, static_cast<uint8_t>(found->code)};
  return {static_cast<uint8_t>(found->code)};
}

// Takes the text one UTF-8 character at a time: a first byte and the continuation bytes (10xxxxxx)
// after it. A piece that cannot be converted is skipped and the rest still goes through.
std::vector<uint8_t> TextCodesFor(std::string_view utf8) {
  std::vector<uint8_t> codes;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t j = i + 1;
    while (j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80) ++j;
    std::string cp;
    if (TryCp437(utf8.substr(i, j - i), cp) && cp.size() == 1) {
      const auto c = static_cast<uint8_t>(cp[0]);
      // Control codes must come from PcKeyCodes. Dropping them here keeps typed or pasted text
      // from acting as Esc (27) or Enter (13).
      if (c >= 32 && c != 127) codes.push_back(c);
    }
    i = j;
  }
  return codes;
}

// A name that is not found is no error here: ParseKeyScript then tries the token as a single
// character.
std::optional<NamedKey> KeyNamed(std::string_view name) {
  using K = PcKey;
  struct Name {
    const char* name;
    NamedKey key;
  };
  // Each key named here needs a row in the key table that fits. ParseKeyScript stores the codes as
  // they come, and an entry without codes would end the script at that point.
  static const Name kNames[] = {
      {"Enter", {K::kEnter, KeyMods::kNone}},
      {"Esc", {K::kEsc, KeyMods::kNone}},
      {"Tab", {K::kTab, KeyMods::kNone}},
      {"Backspace", {K::kBackspace, KeyMods::kNone}},
      {"Space", {K::kSpace, KeyMods::kNone}},
      {"Up", {K::kUp, KeyMods::kNone}},
      {"Down", {K::kDown, KeyMods::kNone}},
      {"Left", {K::kLeft, KeyMods::kNone}},
      {"Right", {K::kRight, KeyMods::kNone}},
      {"Home", {K::kHome, KeyMods::kNone}},
      {"End", {K::kEnd, KeyMods::kNone}},
      {"PgUp", {K::kPgUp, KeyMods::kNone}},
      {"PgDn", {K::kPgDn, KeyMods::kNone}},
      {"Insert", {K::kInsert, KeyMods::kNone}},
      {"Delete", {K::kDelete, KeyMods::kNone}},
      {"F1", {K::kF1, KeyMods::kNone}},
      {"F2", {K::kF2, KeyMods::kNone}},
      {"F3", {K::kF3, KeyMods::kNone}},
      {"F4", {K::kF4, KeyMods::kNone}},
      {"F5", {K::kF5, KeyMods::kNone}},
      {"F6", {K::kF6, KeyMods::kNone}},
      {"F7", {K::kF7, KeyMods::kNone}},
      {"F8", {K::kF8, KeyMods::kNone}},
      {"F9", {K::kF9, KeyMods::kNone}},
      {"F10", {K::kF10, KeyMods::kNone}},
      {"F11", {K::kF11, KeyMods::kNone}},
      {"F12", {K::kF12, KeyMods::kNone}},
      {"Ctrl+Left", {K::kLeft, KeyMods::kCtrl}},
      {"Ctrl+Right", {K::kRight, KeyMods::kCtrl}},
  };
  for (const Name& n : kNames) {
    if (SameName(n.name, name)) return n.key;
  }
  return std::nullopt;
}

}  // namespace chorvox
