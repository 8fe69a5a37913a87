#include "shell/desktop.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
const char* const TitleText = "CHORVOX";
const std::array<const char*, 10> CreditLines = {"", "", "", "", "", "", "", "", "", ""};
void ShowDesktop(Platform&) {}
void ShowCredits(Platform&, bool) {}
}  // namespace chorvox
