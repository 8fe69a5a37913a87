// SPDX-License-Identifier: MIT
// The window as a module of its own: the program loads it (platform/window_host.h) when it
// opens a window, and only then are SDL and the libraries behind it mapped.
#include <exception>
#include <string>

#include "frontends/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) chorvox::WindowHost* chorvox_open_window_host(
    std::string* error) {
  try {
    return new chorvox::SdlHost();
  } catch (const std::exception& e) {
    *error = e.what();
  } catch (...) {
    *error = "the window could not be opened";
  }
  return nullptr;
}
