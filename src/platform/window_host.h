// SPDX-License-Identifier: MIT
#pragma once
// The desktop window as the program reaches it: a real-time host in a module of its own, that
// the program loads only when a window opens, so that the batch commands never map the
// window's libraries (video, audio, input) at all.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/realtime_device.h"

namespace chorvox {

class TextPage;
class Surface;

// No display: the window's video could not start or no window could be created.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WindowHost : public RealTimeHost {
 public:
  // The screens that the window's screenshot key saves.
  virtual void SetScreens(const TextPage* text, const Surface* graphics) = 0;
};

// The module's one entry point, by this name: opens the window and returns its host (which
// the caller deletes), or returns null and says why in `error`.
using OpenWindowHostFunction = WindowHost* (*)(std::string* error);
inline constexpr const char kOpenWindowHostSymbol[] = "chorvox_open_window_host";
inline constexpr const char kWindowModuleName[] = "chorvox-sdl.so";

// The module for the program at `binary`: in `fromBinDir` (relative to the binary's folder,
// as installed) when it is there, else beside the binary (in its build folder).
std::filesystem::path WindowModulePath(const std::filesystem::path& binary,
                                       const std::filesystem::path& fromBinDir);

// Loads `module` (it stays loaded for the life of the process) and opens its window. Throws
// IoError naming the module when it cannot be loaded, DisplayUnavailable without a display.
std::unique_ptr<WindowHost> OpenWindowHost(const std::filesystem::path& module);

}  // namespace chorvox
