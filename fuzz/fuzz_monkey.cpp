// SPDX-License-Identifier: MIT
// A key fuzzer for the whole interactive program: key and wait sequences decoded from the
// bytes drive it from the start screen in a working directory holding the shipped data
// files. It must end by itself (exit code 0) or when the script is used up, never otherwise.
//
// Input: byte 0 even: the shipped animal file, the keys from byte 1 on. Byte 0 odd: an animal
// file of 1..3 records taken from the bytes that follow (cut short where the input ends),
// then the keys.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "monkey_keys.h"
#include "platform/platform.h"
#include "program/program.h"
#include "scratch_dir.h"
#include "support/screen_probe.h"

namespace {

using namespace chorvox;

constexpr size_t kMaxKeys = 150;

// The scratch directory holds the shipped help file; each input brings its animal file.
const std::string& ScratchDir() {
  static const fuzzing::ProcessScratchDir dir("chorvox-fuzz-monkey");
  static const bool filled = [] {
    std::filesystem::copy_file(std::filesystem::path(CHORVOX_RUN_DIR) / "CHORVOX.HLP",
                               std::filesystem::path(dir.path()) / "CHORVOX.HLP");
    return true;
  }();
  (void)filled;
  return dir.path();
}

std::string ShippedAnimals() {
  static const std::string bytes = [] {
    std::FILE* f = std::fopen((std::string(CHORVOX_RUN_DIR) + "/TIERE.DAT").c_str(), "rb");
    if (!f) abort();
    std::string b;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.append(buf, n);
    std::fclose(f);
    return b;
  }();
  return bytes;
}

// Screens reached over the whole fuzzing run, printed when the process ends.
std::array<bool, probe::kScreenCount> everReached{};

void PrintReached() {
  int n = 0;
  std::string names;
  for (int s = 1; s < probe::kScreenCount; ++s) {
    if (!everReached[static_cast<size_t>(s)]) continue;
    ++n;
    names +=
        std::string(names.empty() ? "" : ", ") + probe::ScreenName(static_cast<probe::Screen>(s));
  }
  std::fprintf(stderr, "monkey: %d of %d screens reached: %s\n", n, probe::kScreenCount - 1,
               names.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] { return std::atexit(PrintReached) == 0; }();
  (void)registered;
  const fuzzing::DirectoryVisit visit(ScratchDir());
  std::string animals = ShippedAnimals();
  size_t keysAt = size > 0 ? 1 : 0;
  if (size > 0 && (data[0] & 1)) {
    const size_t bytes = std::min<size_t>(64 * (1 + (data[0] >> 1) % 3), size - 1);
    animals.assign(reinterpret_cast<const char*>(data + 1), bytes);
    keysAt = 1 + bytes;
  }
  std::FILE* f = std::fopen("TIERE.DAT", "wb");
  if (!f || std::fwrite(animals.data(), 1, animals.size(), f) != animals.size()) abort();
  std::fclose(f);
  probe::ProbingDevice device(
      ParseKeyScript(probe::MonkeyScript(data + keysAt, size - keysAt, kMaxKeys)));
  device.SetIdleLimitUs(2'000'000);
  device.SetRecordSounds(false);
  Platform p(device);
  int exitCode = 0;
  try {
    exitCode = RunProgram(p);
  } catch (const ScriptEnded&) {
  }
  // Anything else thrown escapes to the fuzzer as a finding; so does a failed run.
  if (exitCode != 0) abort();
  for (int s = 0; s < probe::kScreenCount; ++s) {
    if (device.Reached()[static_cast<size_t>(s)]) everReached[static_cast<size_t>(s)] = true;
  }
  return 0;
}
