// SPDX-License-Identifier: MIT
#include <iostream>
#include <nlohmann/json.hpp>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "help/help_file.h"
#include "help/help_source.h"
#include "platform/cp437.h"
#include "platform/errors.h"

namespace chorvox::cli {
namespace {

// Builds, checks and displays compiled help files through three subcommands. Build turns a text
// source into topics and writes their bytes, Check lists the problems of a finished file, and
// Pages reflows one topic to a given width and prints it as JSON. Each handler returns its exit
// code, which the callback stores through RunGuarded.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t limit) {
  const std::string bytes = ReadInputFile(path, limit);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// On a compile error nothing is written, so an existing output file stays as it was.
int Build(const std::string& sourcePath, const std::string& outputPath) {
  const std::string source = ReadInputFile(sourcePath, kHelpSourceLimit);
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  if (!CompileHelpSource(source, topics, error)) {
    std::cerr << "chorvox: " << Printable(sourcePath);
    // A line of 0 or less means the error belongs to no particular line, and the number is left
    // out.
    if (error.line > 0) std::cerr << ":" << error.line;
    std::cerr << ": " << error.message << "\n";
    return kUsageExit;
  }
  const std::vector<uint8_t> bytes = HelpFileBytes(topics);
  // The string_view only points into bytes, which must therefore stay alive and unchanged until
  // the write is done.
  WriteOutputFile(outputPath,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return 0;
}

// Problems go to standard output, one per line, and the exit code tells failure from success; "ok"
// appears only when the list is empty.
int Check(const std::string& path) {
  const std::vector<std::string> problems = CheckHelpFile(ReadWholeFile(path, kHelpFileLimit));
  for (const std::string& p : problems) std::cout << path << ": " << p << "\n";
  if (!problems.empty()) return kUsageExit;
  std::cout << path << ": ok\n";
  return 0;
}

// Both numbers arrive as text and are range-checked by WholeOption before the casts narrow them.
int Pages(const std::string& path, const std::string& topicText, const std::string& widthText) {
  const auto topicNumber =
      static_cast<int32_t>(WholeOption("--topic", topicText, 0, kMaxHelpTopic));
  const auto width = static_cast<int>(WholeOption("--width", widthText, 1, kMaxHelpLineLength));
  const HelpTopic topic = ReadHelpTopic(path, topicNumber);
  nlohmann::ordered_json out;
  out["topic"] = topicNumber;
  out["width"] = width;
  // Made an array explicitly, so that a topic without records prints [] and not null.
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  // The callback copies each CP437 record into a UTF-8 string at once; records must be filled
  // before it is put into out.
  const uint16_t lastRecord = ReflowHelpTopic(
      topic, width, [&](std::string_view r) { records.push_back(Utf8FromCp437(r)); });
  out["lastRecord"] = lastRecord;
  out["records"] = records;
  std::cout << out.dump() << "\n";
  return 0;
}

}  // namespace

void RegisterHelpfileCommand(CLI::App& app, int& exitCode) {
  CLI::App* help = app.add_subcommand("helpfile", "Build, check and show the help file");
  help->require_subcommand(1);

  auto* build = help->add_subcommand("build", "Compile a help source into a help file");
  // Static because the parser writes to these strings and the callbacks read them after this
  // function has returned. The inner lambdas can use them without a capture.
  static std::string source, output;
  build->add_option("SOURCE", source, "Help text source")->required();
  build->add_option("-o,--output", output, "Help file to write")->required()->check(OutputPath());
  AddForceFlag(build);
  build->callback([&exitCode] { exitCode = RunGuarded([] { return Build(source, output); }); });

  auto* check = help->add_subcommand("check", "Check a compiled help file");
  static std::string checkFile;
  check->add_option("FILE", checkFile, "Help file")->required();
  check->callback([&exitCode] { exitCode = RunGuarded([] { return Check(checkFile); }); });

  auto* pages = help->add_subcommand("pages", "Show the display lines of one topic");
  static std::string pagesFile;
  static std::string topic, width;
  pages->add_option("--file", pagesFile, "Help file")->required();
  pages->add_option("--topic", topic, "Topic number (0..999)")->required();
  pages->add_option("--width", width, "Visible characters per line (1..80)")->required();
  pages->callback(
      [&exitCode] { exitCode = RunGuarded([] { return Pages(pagesFile, topic, width); }); });
}

}  // namespace chorvox::cli
