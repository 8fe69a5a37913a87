#include "shell/program.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
int RunProgram(Platform&) { return 0; }
void RunChorusingMenu(Platform&) {}
void RunBifurcationMenu(Platform&) {}
}  // namespace chorvox
