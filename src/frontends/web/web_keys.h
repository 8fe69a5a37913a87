// SPDX-License-Identifier: MIT
#pragma once
// The browser's key events as the program's codes, through the same key table as the
// desktop window, and the keys the page keeps for itself as the window does.
#include <cstdint>
#include <string_view>
#include <vector>

namespace chorvox {

// A keydown event as the browser describes it (KeyboardEvent.key and .code, the modifiers;
// altGraph: getModifierState("AltGraph")).
struct DomKeyEvent {
  std::string_view key;
  std::string_view code;
  bool shift = false, ctrl = false, alt = false, altGraph = false, meta = false;
};

// F11 and Alt+Enter switch full screen, F12 saves a screenshot: as in the window.
enum class PageKey { kNone, kToggleFullScreen, kScreenshot };

struct DomKeyResult {
  PageKey pageKey = PageKey::kNone;
  std::vector<uint8_t> codes;  // what the program reads: characters, or 0 and a scan code
  // The browser's own action for the key is prevented: the program or the page took it.
  bool taken() const { return pageKey != PageKey::kNone || !codes.empty(); }
};

DomKeyResult TranslateDomKey(const DomKeyEvent& event);

}  // namespace chorvox
