// SPDX-License-Identifier: MIT
#pragma once
// The red desktop with its title and status lines, and the credits panel.
#include <array>
#include <string_view>

#include "platform/platform.h"

namespace chorvox {

extern const char* const TitleText;  // UTF-8 in the source, shown as code page 437
extern const std::array<const char*, 10> CreditLines;

void ShowDesktop(Platform& p);
void ShowCredits(Platform& p, bool shown);

}  // namespace chorvox
