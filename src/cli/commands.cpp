/*
 * Turns the outcome of a command body into an exit code; exceptions other than the two caught here
 * reach the caller.
 */
#include "cli/commands.h"

#include <iostream>

#include "platform/errors.h"

namespace chorvox::cli {

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& e) {
    std::cerr << "chorvox: " << e.what() << "\n";
    return kUsageExit;
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    return e.errorNumber();
  }
}

}  // namespace chorvox::cli
