#include "help/help_viewer.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void ShowHelpFromMenu(Platform&, int32_t, HelpWindowRect, bool) {}
void ShowHelp(Platform&, int32_t, HelpWindowRect) {}
}  // namespace chorvox
