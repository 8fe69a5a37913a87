/*
 * Stub versions of the menu functions that draw nothing and leave the menu record untouched.
 * SelectFromMenu returns 27, the code for Esc, at once, so its caller sees a cancelled menu
 * without any key being read.
 */
#include "shell/menu.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void InitMenu(MenuDef&) {}
void ShowMenu(Platform&, MenuDef&) {}
char SelectFromMenu(Platform&, MenuDef&) { return 27; }
void ReactivateMenu(Platform&, MenuDef&) {}
void BuildMainMenu(Platform&, MenuDef&) {}
void BuildChorusingMenu(Platform&, MenuDef&) {}
void BuildBifurcationMenu(Platform&, MenuDef&) {}
void BuildOscillatorMenu(Platform&, MenuDef&, bool, bool, int) {}
void LayoutMenu(MenuDef&) {}
void DrawMenuFrame(Platform&, const FrameStyle&) {}
void DrawMenuItems(Platform&, MenuDef&, bool) {}
void ShowDescription(Platform&, const std::string&) {}
void MoveSelection(Platform&, MenuDef&, int) {}
}  // namespace chorvox
