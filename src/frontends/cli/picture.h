// SPDX-License-Identifier: MIT
#pragma once
// A command's picture beside its text output.
#include <string>

namespace chorvox::cli {

// The text to `output` ("" is standard output) and, when `picture` is not empty, the
// picture's bytes to it. Both files are opened before either is written, so that a path that
// cannot be written leaves the other as it was.
void WriteTextAndPicture(const std::string& output, const std::string& text,
                         const std::string& picture, const std::string& bytes);

}  // namespace chorvox::cli
