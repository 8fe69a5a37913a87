// SPDX-License-Identifier: MIT
#pragma once
// The program's three menus: main, Chorusing and Bifurcation, each with the help topic and
// help window of every entry.
#include "platform/platform.h"
#include "textui/menu.h"

namespace chorvox {

void BuildMainMenu(Platform& p, MenuDef& menu);
void BuildChorusingMenu(Platform& p, MenuDef& menu);
void BuildBifurcationMenu(Platform& p, MenuDef& menu);

}  // namespace chorvox
