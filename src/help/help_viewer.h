// SPDX-License-Identifier: MIT
#pragma once
// The help viewer: topics of CHORVOX.HLP in a framed window over the text screen.
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "textui/help_window.h"

namespace chorvox {

void ShowHelp(Platform& p, int32_t topic, HelpWindowRect window);

// The viewer's parts.
void RunHelpTopic(Platform& p, int32_t topic, const HelpWindowRect& window, bool smallWindow,
                  bool& closed);
void ShowTopicPages(Platform& p, int32_t topic, int w, int h, int& firstLine, int& selectedKeyword,
                    int32_t& linkTarget, int& key, const HelpWindowRect& window, bool smallWindow);
void WriteHelpLine(Platform& p, std::string_view line, int selectedKeyword, int& keywordCount,
                   int32_t& linkTarget);
void SetHelpTextArea(Platform& p, const HelpWindowRect& window, bool smallWindow, int& w, int& h);
void DrawHelpWindow(Platform& p, const HelpWindowRect& window, bool smallWindow);
void DrawHelpKeys(Platform& p);

}  // namespace chorvox
