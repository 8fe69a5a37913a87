// SPDX-License-Identifier: MIT
// SHA-256: the published examples of the standard, and every length around the block and
// padding boundaries against the system's sha256sum.
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace chorvox {
namespace {

TEST(Sha256, PublishedExamples) {
  struct Case {
    std::string message, digest;
  };
  for (const Case& c : {
           Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           Case{std::string(1000000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
       }) {
    EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
  }
}

// The digest sha256sum prints for `bytes`.
std::string SystemSha256(const std::string& bytes) {
  char path[] = "/tmp/chorvox-sha256-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return "mkstemp failed";
  ::close(fd);
  std::ofstream(path, std::ios::binary) << bytes;
  std::string digest(64, '\0');
  std::FILE* pipe = ::popen((std::string("sha256sum ") + path).c_str(), "r");
  const size_t got = pipe != nullptr ? std::fread(digest.data(), 1, digest.size(), pipe) : 0;
  if (pipe != nullptr) ::pclose(pipe);
  ::unlink(path);
  return got == digest.size() ? digest : "sha256sum failed";
}

TEST(Sha256, EveryLengthAroundTheBoundariesAgreesWithSha256sum) {
  std::string message;
  for (int length = 0; length <= 200; ++length) {
    if ((length % 64 >= 54 && length % 64 <= 57) || length % 64 <= 1 || length % 64 == 63) {
      EXPECT_EQ(Sha256Hex(message), SystemSha256(message)) << length << " bytes";
    }
    message += static_cast<char>(length * 37 + 11);  // every byte value in turn, 0x80 too
  }
}

}  // namespace
}  // namespace chorvox
