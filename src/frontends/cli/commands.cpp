// SPDX-License-Identifier: MIT
#include "frontends/cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <system_error>

#include "frontends/cli/files.h"
#include "platform/errors.h"
#include "platform/outside_text.h"

namespace chorvox::cli {
namespace {

// Each line of a report as it may be shown: whatever outside text a message quotes, no
// control character reaches the terminal.
int Report(const std::string& text, int code) {
  size_t from = 0;
  for (;;) {
    const size_t end = text.find('\n', from);
    std::cerr << (from == 0 ? "chorvox: " : "\n") << Printable(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  std::cerr << "\n";
  return code;
}

// What went wrong, as one line, and the exit code for it.
int ReportCurrentException() {
  try {
    throw;
  } catch (const UsageError& e) {
    return Report(e.what(), kUsageExit);
  } catch (const std::invalid_argument& e) {
    // What a computation refuses in the values it was given.
    return Report(e.what(), kUsageExit);
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    return e.errorNumber();
  } catch (const std::system_error& e) {
    // The system refused something outside a file operation (the working directory is gone,
    // no thread could be started): its error number.
    return Report(e.what(), e.code().value() > 0 && e.code().value() < 256 ? e.code().value() : 1);
  } catch (const std::bad_alloc&) {
    return Report("out of memory", ENOMEM);
  } catch (const std::exception& e) {
    return Report(e.what(), 1);
  }
}

}  // namespace

int RunGuarded(const std::function<int()>& body) {
  int code = 0;
  try {
    code = body();
  } catch (...) {
    code = ReportCurrentException();
  }
  // What the command printed must have reached standard output, or the command failed.
  try {
    FinishStandardOutput();
  } catch (...) {
    const int failed = ReportCurrentException();
    if (code == 0) code = failed;
  }
  return code;
}

int CloseStandardOutput(int code) {
  try {
    CloseCheckedStandardOutput();
  } catch (...) {
    const int failed = ReportCurrentException();
    if (code == 0) code = failed;
  }
  return code;
}

}  // namespace chorvox::cli
