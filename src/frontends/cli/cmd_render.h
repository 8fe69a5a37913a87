// SPDX-License-Identifier: MIT
#pragma once
// `chorvox render`: one screen of the program drawn on the headless device and written as PNG.
#include "frontends/cli/render_request.h"
#include "platform/platform.h"

namespace chorvox::cli {

// Checks the request and draws its screen into `p` exactly as the window would show it.
// Throws UsageError for a bad argument, IoError when the animal file cannot be read.
void DrawRequestedScreen(Platform& p, const RenderRequest& request);
// The whole command: draws the screen and writes the PNG at the requested scale.
int RunRender(const RenderRequest& request);

}  // namespace chorvox::cli
