// SPDX-License-Identifier: MIT
#pragma once
// Running the binary as a user without privileges, where root passes every permission
// check: util-linux's setpriv as "nobody" (65534) when the tests run as root.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace chorvox::testing {

inline constexpr unsigned kNobody = 65534;

// The shell text that goes before the binary, "" when the tests already run without
// privileges; false (with `why`) when neither is possible here.
inline bool UnprivilegedPrefix(std::string& prefix, std::string& why) {
  if (::geteuid() != 0) {
    prefix.clear();
    return true;
  }
  prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (std::system((prefix + " true 2>/dev/null").c_str()) != 0) {
    why = "setpriv cannot drop to user 65534 here";
    return false;
  }
  return true;
}

// Lets "nobody" pass through the directories down to `dir` (a test's scratch directory).
inline void OpenTheWayTo(const std::filesystem::path& dir) {
  std::filesystem::permissions(dir, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
}

}  // namespace chorvox::testing
