#include "platform/render.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
const Rgb& PaletteColor(int) { static const Rgb black{0, 0, 0}; return black; }
void RenderTextPage(const TextPage&, int, bool, RgbImage&) {}
void RenderSurface(const Surface&, int, bool, RgbImage&) {}
void WritePng(const std::string&, const RgbImage&) {}
void WriteScreenPng(const std::string&, const TextPage&, const Surface&, int) {}
std::string TextPageAsUtf8(const TextPage&) { return {}; }
}  // namespace chorvox
