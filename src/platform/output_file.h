// SPDX-License-Identifier: MIT
#pragma once
// The one writer of every file the program makes (outputs, screenshots, the page's files):
// a regular file is written whole or not at all, and nothing is destroyed that the program
// did not create.
//
//   regular file    a temporary beside it (".chorvox-XXXXXX", created exclusively) takes
//                   the bytes, is synced and then renamed onto it; the file keeps its owner,
//                   group, mode (less set-id bits), ACLs and extended attributes
//   symbolic link   followed to its file (also to one that is not there yet)
//   stdout, stderr  "-", /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N and any name
//                   of the file standard output or error is: written through the descriptor,
//                   at its offset, never truncated or replaced
//   device, FIFO    written in place; a FIFO without a reader is waited for up to 10 s
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace chorvox {

class OutputTemporary;

struct OutputRules {
  // Also replace a file that has other hard links (written in place once the output is
  // complete, so that every link shows it) and a read-only one (renamed over). Without it
  // both are refused.
  bool force = false;
};

class OutputFile {
 public:
  // Finds out what the target is and makes the temporary; throws IoError naming the file as
  // given (or, when no file can be created beside it, its folder).
  explicit OutputFile(std::string path, OutputRules rules = {});
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An output that was not finished leaves no temporary and the target as it was.
  ~OutputFile();

  void Write(std::string_view bytes);
  void Finish();
  // The temporary a regular file is made in, open for reading and writing at any offset, for
  // formats whose header is completed at the end (audio); -1 for standard streams, devices
  // and FIFOs, which take bytes only in order.
  int SeekableDescriptor() const;

 private:
  void OpenInPlace(const std::string& at, const struct stat& info);
  void RefuseUnlessReplaceable();
  void KeepWhatTheUserOwns();
  void WriteInPlace();
  [[noreturn]] void Fail(int errorNumber);
  std::string Label() const;

  std::string path_;  // as given, for messages
  OutputRules rules_;
  int fd_ = -1;         // the descriptor written through when there is no temporary
  bool ownFd_ = false;  // fd_ was opened here (else it is a standard stream of the process)
  // A regular file: its folder, its name there, what it was, and the temporary beside it.
  std::string folder_;
  int folderFd_ = -1;
  std::string name_;
  bool exists_ = false;
  struct stat old_ {};
  std::unique_ptr<OutputTemporary> temporary_;
};

// The whole output at once.
void WriteOutputFile(const std::string& path, std::string_view bytes, OutputRules rules = {});

// Every byte written to the descriptor, across short writes and interruptions; `error` is 0,
// or the system's error number of the write that failed.
void WriteAll(int fd, std::string_view bytes, int& error);

// Whether two outputs would write one file: both standard output (by any of its names), the
// same existing file, or the same new name. A character device (a terminal, /dev/null) takes
// any number of outputs and shares nothing.
bool SameOutputFile(const std::string& a, const std::string& b);

// A new file in `folder` under the first of nameFor(0), nameFor(1), ... nameFor(tries - 1)
// that nothing stands under, not even a link: the bytes are written and synced in a
// temporary that then takes the free name, so that a failure (a full disk) leaves no file.
// Returns the name taken; throws IoError (EEXIST when every name is taken).
std::string WriteNewFile(const std::string& folder, std::string_view bytes,
                         const std::function<std::string(int)>& nameFor, int tries);

// An exclusive lock for a read-modify-write of the file `path` leads to (read it, check,
// replace it), so that two runs changing one file cannot lose each other's change. The lock
// is held on ".NAME.lock" beside the file, created exclusively and never through a link, and
// left in place (a lock on the file itself would go with the rename). Another run's lock is
// waited for up to `waitMs`; then, or when no lock file can be made, IoError.
class UpdateLock {
 public:
  explicit UpdateLock(const std::string& path, int waitMs = 10000);
  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  int fd_ = -1;
};

// For the batch commands: SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporaries of the
// outputs under way and end the process with 128 + the signal's number.
void RemoveTemporariesOnSignals();
// For the interactive program: those signals are left to their usual handling again (the
// window ends like Quit on SIGTERM, after a write under way).
void KeepUsualSignals();

}  // namespace chorvox
