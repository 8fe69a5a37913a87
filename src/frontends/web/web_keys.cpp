// SPDX-License-Identifier: MIT
#include "frontends/web/web_keys.h"

#include <optional>
#include <string>

#include "platform/keys.h"

namespace chorvox {
namespace {

struct DomName {
  std::string_view name;
  PcKey key;
};

// KeyboardEvent.key of the keys that do not type a character.
std::optional<PcKey> NamedKeyOf(std::string_view key) {
  static const DomName kNames[] = {
      {"Enter", PcKey::kEnter},    {"Escape", PcKey::kEsc},
      {"Tab", PcKey::kTab},        {"Backspace", PcKey::kBackspace},
      {"ArrowUp", PcKey::kUp},     {"ArrowDown", PcKey::kDown},
      {"ArrowLeft", PcKey::kLeft}, {"ArrowRight", PcKey::kRight},
      {"Home", PcKey::kHome},      {"End", PcKey::kEnd},
      {"PageUp", PcKey::kPgUp},    {"PageDown", PcKey::kPgDn},
      {"Insert", PcKey::kInsert},  {"Delete", PcKey::kDelete},
      {"F1", PcKey::kF1},          {"F2", PcKey::kF2},
      {"F3", PcKey::kF3},          {"F4", PcKey::kF4},
      {"F5", PcKey::kF5},          {"F6", PcKey::kF6},
      {"F7", PcKey::kF7},          {"F8", PcKey::kF8},
      {"F9", PcKey::kF9},          {"F10", PcKey::kF10},
  };
  for (const DomName& n : kNames) {
    if (n.name == key) return n.key;
  }
  return std::nullopt;
}

// KeyboardEvent.code of the keypad: with Num Lock off its keys report cursor-key names,
// and they give the keypad's own rows of the table, as in the window.
std::optional<PcKey> KeypadKeyOf(std::string_view code) {
  static const DomName kCodes[] = {
      {"NumpadEnter", PcKey::kKeypadEnter}, {"Numpad0", PcKey::kKeypad0},
      {"Numpad1", PcKey::kKeypad1},         {"Numpad2", PcKey::kKeypad2},
      {"Numpad3", PcKey::kKeypad3},         {"Numpad4", PcKey::kKeypad4},
      {"Numpad5", PcKey::kKeypad5},         {"Numpad6", PcKey::kKeypad6},
      {"Numpad7", PcKey::kKeypad7},         {"Numpad8", PcKey::kKeypad8},
      {"Numpad9", PcKey::kKeypad9},         {"NumpadDecimal", PcKey::kKeypadPeriod},
  };
  for (const DomName& n : kCodes) {
    if (n.name == code) return n.key;
  }
  return std::nullopt;
}

// One Unicode character in UTF-8: what the browser reports for a key that types.
bool IsOneCharacter(std::string_view key) {
  if (key.empty()) return false;
  size_t n = 1;
  while (n < key.size() && (static_cast<unsigned char>(key[n]) & 0xC0) == 0x80) ++n;
  return n == key.size();
}

// Ctrl with these letters reloads, finds, prints and closes: the program reads none of them,
// so the browser keeps them (with Shift as well).
bool IsBrowserShortcut(char letter) {
  return letter == 'r' || letter == 'f' || letter == 'p' || letter == 'w';
}

}  // namespace

DomKeyResult TranslateDomKey(const DomKeyEvent& e) {
  DomKeyResult r;
  if (e.meta) return r;  // the system's and the browser's own shortcuts
  if (e.key == "F11" || ((e.key == "Enter") && e.alt)) {
    r.pageKey = PageKey::kToggleFullScreen;
    return r;
  }
  if (e.key == "F12") {
    r.pageKey = PageKey::kScreenshot;
    return r;
  }
  const bool altGr = e.altGraph;
  const KeyMods mods = KeyModsOf(e.shift, e.ctrl && !altGr, e.alt && !altGr);
  if (IsOneCharacter(e.key)) {
    if (mods == KeyMods::kCtrl && e.key.size() == 1) {
      const char c = static_cast<char>(e.key[0] | 0x20);
      if (c >= 'a' && c <= 'z' && !IsBrowserShortcut(c)) r.codes = PcKeyCodes(LetterKey(c), mods);
      return r;
    }
    // Typed text arrives without Ctrl and Alt (AltGr types, as in the window's text input).
    if (mods != KeyMods::kCtrl && mods != KeyMods::kAlt) r.codes = TextCodesFor(e.key);
    return r;
  }
  if (const std::optional<PcKey> keypad = KeypadKeyOf(e.code)) {
    r.codes = PcKeyCodes(*keypad, mods, false);
    return r;
  }
  if (const std::optional<PcKey> named = NamedKeyOf(e.key)) r.codes = PcKeyCodes(*named, mods);
  return r;
}

}  // namespace chorvox
