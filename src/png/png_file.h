// SPDX-License-Identifier: MIT
#pragma once
// Rendered screens as PNG images (8-bit RGB, no interlacing).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/render.h"

namespace chorvox {

// The PNG file's bytes; throws IoError(name, ...) when the image is malformed or libpng fails.
std::vector<uint8_t> EncodePng(const RgbImage& image, const std::string& name);

// Writes an RGB image as PNG through the output writer; throws IoError on failure.
void WritePng(const std::string& path, const RgbImage& image);

// Renders whichever screen is showing (graphics while open, else text) and writes it.
void WriteScreenPng(const std::string& path, const TextPage& page, const Surface& surface,
                    int scale = 1);

// Saves the screen as it shows (as WriteScreenPng) in the working directory under a new name,
// chorvox-YYYYMMDD-HHMMSS.png of the local time `now`, or with -2, -3, ... after the time
// when that is taken: the name is taken only by a file written whole, never through a link
// or over anything that stands under it. Returns the name; throws IoError.
std::string SaveScreenshot(const TextPage& page, const Surface& surface, std::time_t now);

}  // namespace chorvox
