// SPDX-License-Identifier: MIT
#include "platform/window_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"

namespace chorvox {

std::filesystem::path WindowModulePath(const std::filesystem::path& binary,
                                       const std::filesystem::path& fromBinDir) {
  const std::filesystem::path binDir = binary.parent_path();
  const std::filesystem::path installed =
      (binDir / fromBinDir / kWindowModuleName).lexically_normal();
  std::error_code ec;
  if (std::filesystem::exists(installed, ec)) return installed;
  const std::filesystem::path beside = binDir / kWindowModuleName;
  if (std::filesystem::exists(beside, ec)) return beside;
  return installed;  // what a complete installation would have
}

std::unique_ptr<WindowHost> OpenWindowHost(const std::filesystem::path& module) {
  struct stat st {};
  if (::stat(module.c_str(), &st) != 0) ThrowIoError(module.string());
  errno = 0;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // The module is there but cannot be used: a library it needs is missing or it is no
    // module of this program.
    const int errorNumber = errno != 0 ? errno : ELIBACC;
    const char* message = ::dlerror();
    std::string why = message != nullptr ? message : "";
    // The loader's message often starts with the module's own name: say it once.
    const std::string prefix = module.string() + ": ";
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    throw IoError(module.string(), errorNumber, why.empty() ? "cannot be loaded" : why);
  }
  const auto open =
      reinterpret_cast<OpenWindowHostFunction>(::dlsym(handle, kOpenWindowHostSymbol));
  if (open == nullptr) {
    throw IoError(module.string(), ELIBBAD, std::string("no ") + kOpenWindowHostSymbol + " in it");
  }
  std::string error;
  std::unique_ptr<WindowHost> host(open(&error));
  if (!host) throw DisplayUnavailable(error.empty() ? "no display" : error);
  return host;
}

}  // namespace chorvox
