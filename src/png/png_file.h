// SPDX-License-Identifier: MIT
#pragma once
// Rendered screens as PNG images (8-bit RGB, no interlacing).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render.h"

namespace chorvox {

// The PNG file's bytes; throws IoError(name, ...) when the image is malformed or libpng fails.
std::vector<uint8_t> EncodePng(const RgbImage& image, const std::string& name);

// Writes an RGB image as PNG; throws IoError on failure.
void WritePng(const std::string& path, const RgbImage& image);

// Renders whichever screen is showing (graphics while open, else text) and writes it.
void WriteScreenPng(const std::string& path, const TextPage& page, const Surface& surface,
                    int scale = 1);

}  // namespace chorvox
