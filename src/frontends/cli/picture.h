// SPDX-License-Identifier: MIT
#pragma once
// The pictures of the batch commands: a graphics screen drawn without a display and written
// as PNG, beside the command's text output.
#include <functional>
#include <string>

#include "platform/platform.h"

namespace chorvox::cli {

// The PNG bytes of the graphics screen that `draw` leaves; `name` names the file in messages.
std::string ScreenPng(const std::function<void(Platform&)>& draw, const std::string& name);

// The text to `output` ("" is standard output) and, when `picture` is not empty, the PNG to
// it. Both files are opened before either is written, so that a path that cannot be written
// leaves the other as it was.
void WriteTextAndPicture(const std::string& output, const std::string& text,
                         const std::string& picture, const std::string& png);

}  // namespace chorvox::cli
