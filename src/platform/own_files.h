// SPDX-License-Identifier: MIT
#pragma once
// The files the program keeps in its working directory: the saved screens and the help page
// file. They are opened without following a symbolic link and only when they are regular
// files, so that a link or a device planted under such a name is never written through; and
// one run at a time holds the working directory.
#include <cstdio>
#include <string>

namespace chorvox {

// Opens one of the program's own files for reading or for writing (created or emptied);
// throws IoError naming the file when it cannot, or when it is a symbolic link or not a
// regular file. The caller closes it.
std::FILE* OpenOwnFile(const std::string& name, bool forWriting);

// An exclusive lock on the working directory for the object's life, so that two runs in one
// directory cannot overwrite each other's saved screens. A second run is refused with
// IoError(directory, EWOULDBLOCK), and so is a run in a directory that cannot be opened to
// be locked (no read permission: EACCES). File systems without locks leave the directory
// unlocked.
class WorkingDirectoryLock {
 public:
  WorkingDirectoryLock();
  ~WorkingDirectoryLock();
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace chorvox
