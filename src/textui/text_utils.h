// SPDX-License-Identifier: MIT
#pragma once
// Small text-screen operations shared by menus, dialogs, the credits panel and help.
// Positions are 1-based and relative to the active text window.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace chorvox {

void Beep(Platform& p);  // 1000 Hz for 250 ms, then silence
void ShowField(Platform& p, int x, int y, std::string_view label, int labelColor,
               int labelBackground, std::string_view value, int width, int valueColor,
               int valueBackground);
void EditField(Platform& p, int x, int y, std::string_view prompt, int promptColor,
               int promptBackground, std::string& field, int width, int fieldColor,
               int fieldBackground);
void DrawDoubleBox(Platform& p, int color);
void WriteCentered(Platform& p, std::string_view text, int row);
void ShadowWindow(Platform& p, int background, bool shadow);
// The whole 4096-byte text page to a file and back (names cut to 12 characters); failures
// throw IoError.
void SaveTextScreen(Platform& p, std::string_view fileName);
void RestoreTextScreen(Platform& p, std::string_view fileName);

}  // namespace chorvox
