// SPDX-License-Identifier: MIT
// The files of the batch commands: every input is read up to a bound, every output is
// written whole or not at all through the platform's one writer, and nothing the command did
// not create is ever destroyed.
#pragma once
#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
#include "platform/render.h"

namespace chorvox::cli {

// Bounds far above any real input, so that no input (a device that never ends, say) can
// exhaust the machine: a key script, an animal CSV, a playback table, a help source; a help
// file holds at most topics 0..999 of 4137 bytes.
constexpr size_t kKeyScriptLimit = 1024 * 1024;
constexpr size_t kAnimalCsvLimit = 1024 * 1024;
constexpr size_t kPlaybackLimit = 4 * 1024 * 1024;
constexpr size_t kHelpSourceLimit = 4 * 1024 * 1024;
constexpr size_t kHelpFileLimit = 1000 * 4137;

// The whole input, a regular file, a device or a stream, read in pieces; one that holds more
// than `limit` bytes is refused with IoError(path, EFBIG) before more than limit + 1 bytes
// are read.
std::string ReadInputFile(const std::string& path, size_t limit);

// One output of a command, by the rules of the platform's writer (see platform/output_file.h).
// "" (no option given) and "-" are standard output. Failures throw IoError naming the file
// as given; an output that is not finished leaves no temporary behind and any earlier file
// whole. The command's --force applies.
class OutputFile : public chorvox::OutputFile {
 public:
  explicit OutputFile(const std::string& path);
};

// The whole output at once.
void WriteOutputFile(const std::string& path, std::string_view bytes);

// The check of an option that names an output: an empty name is refused ("-" is standard
// output).
const CLI::Validator& OutputPath();
// --force on a command that writes files: replace a file with other hard links (in place)
// or a read-only one.
void AddForceFlag(CLI::App* cmd);

// One output of a run: the option that names it and its path ("-" for standard output, ""
// for an option not given, which is left out).
struct NamedOutput {
  std::string option;
  std::string path;
};
// UsageError when two of the outputs would write one file (so that one would be lost).
void RefuseSharedOutputs(const std::vector<NamedOutput>& outputs);

// A whole number appended as decimal digits, for outputs written by hand.
void AppendInt(std::string& out, long long value);
// A real appended in its shortest form that reads back as the same double.
void AppendReal(std::string& out, double value);

// An image as the bytes of a PNG file; failures throw IoError naming `name`.
std::string PngBytes(const RgbImage& image, const std::string& name);

// Standard output for the commands: std::cout writes through this buffer to descriptor 1,
// which remembers the system's error number when a write fails. Installed once by main.
void UseCheckedStandardOutput();

// Standard output as the last thing a command does: whatever is still buffered is written
// out; throws IoError("standard output", errno) when that or an earlier write failed (a full
// disk, a closed pipe).
void FinishStandardOutput();
// The same, then descriptor 1 closed and checked.
void CloseCheckedStandardOutput();

}  // namespace chorvox::cli
