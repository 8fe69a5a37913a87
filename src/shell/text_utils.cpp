/*
 * Gives the text-screen helpers empty bodies: nothing is drawn, saved or restored, no key is
 * awaited, and EditField leaves the caller's string as it was.
 */
#include "shell/text_utils.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void Beep(Platform&) {}
void ShowField(Platform&, int, int, std::string_view, int, int, std::string_view, int, int, int) {}
void EditField(Platform&, int, int, std::string_view, int, int, std::string&, int, int, int) {}
void DrawDoubleBox(Platform&, int) {}
void WriteCentered(Platform&, std::string_view, int) {}
void ShadowWindow(Platform&, int, bool) {}
void SaveTextScreen(Platform&, std::string_view) {}
void RestoreTextScreen(Platform&, std::string_view) {}
}  // namespace chorvox
