// SPDX-License-Identifier: MIT
// `chorvox headless`: the interactive program on the headless device, driven by a key
// script, with the final screen written as PNG and as text.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/outside_text.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "program/program.h"

namespace chorvox::cli {
namespace {

namespace fs = std::filesystem;

struct HeadlessOptions {
  std::string keys;
  std::string keysFile;
  std::string workdir;
  std::string png;
  std::string text;
};

// An output path as given, made absolute against the directory the command started in
// ("-" stays standard output).
std::string Resolve(const std::string& path) {
  if (path.empty() || path == "-") return path;
  return fs::absolute(path).lexically_normal().string();
}

// A key file as editors save it: a UTF-8 byte-order mark before the first token is no key.
std::string KeyFileTokens(const std::string& path) {
  std::string tokens = ReadInputFile(path, kKeyScriptLimit);
  if (tokens.compare(0, 3, "\xEF\xBB\xBF") == 0) tokens.erase(0, 3);
  return tokens + "\n";
}

int RunHeadless(const HeadlessOptions& o) {
  RefuseSharedOutputs({{"--png", o.png}, {"--text", o.text}});
  const std::string pngPath = Resolve(o.png);
  const std::string textPath = Resolve(o.text);

  // The key file's tokens come first, then those of --keys.
  std::string tokens;
  if (!o.keysFile.empty()) tokens = KeyFileTokens(o.keysFile);
  tokens += o.keys;
  std::vector<ScriptKey> script = ParseKeyScript(tokens);

  if (!o.workdir.empty() && ::chdir(o.workdir.c_str()) != 0) {
    throw UsageError("cannot work in directory " + Printable(o.workdir) + ": " +
                     std::strerror(errno));
  }

  HeadlessDevice device(std::move(script));
  device.SetRecordSounds(false);  // nothing here reads them
  Platform p(device);
  int code = 0;
  try {
    code = RunProgram(p);
  } catch (const ScriptEnded&) {
    code = 0;
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    code = e.errorNumber();
  }

  // Both outputs are tried, whatever became of the other; the first failure decides the code.
  int outputCode = 0;
  const auto write = [&](const std::string& path, const std::string& given,
                         const std::function<std::string()>& bytes) {
    if (path.empty()) return;
    try {
      WriteOutputFile(path, bytes());
    } catch (const IoError& e) {
      // The file as the user named it (a folder the error names stays as it is).
      const IoError shown(e.file() == path ? given : e.file(), e.errorNumber(), e.detail());
      std::cerr << DescribeIoError(shown) << "\n";
      if (outputCode == 0) outputCode = e.errorNumber();
    }
  };
  write(pngPath, o.png, [&] {
    RgbImage image;
    RenderScreen(p.text, p.gfx, 1, image);
    return PngBytes(image, o.png);
  });
  write(textPath, o.text, [&] { return TextPageAsUtf8(p.text); });
  return code != 0 ? code : outputCode;
}

}  // namespace

void RegisterHeadlessCommand(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<HeadlessOptions>();
  CLI::App* cmd = app.add_subcommand(
      "headless", "Run the interactive program without a display, driven by a key script");
  cmd->add_option("--keys", o->keys,
                  "Key tokens separated by blanks: characters, named keys (Enter Esc Tab "
                  "Backspace Space Up Down Left Right Home End PgUp PgDn Insert Delete "
                  "F1..F12 Ctrl+Left Ctrl+Right) and wait:SECONDS");
  cmd->add_option("--keys-file", o->keysFile, "File of key tokens, played before --keys");
  cmd->add_option("--workdir", o->workdir,
                  "Working directory of the program (TIERE.DAT, CHORVOX.HLP, temporary files)");
  cmd->add_option("--png", o->png, "Write the final screen as PNG to this file")
      ->check(OutputPath());
  cmd->add_option("--text", o->text, "Write the final text page as UTF-8 to this file")
      ->check(OutputPath());
  AddForceFlag(cmd);
  cmd->callback([o, &exitCode] { exitCode = RunGuarded([&] { return RunHeadless(*o); }); });
}

}  // namespace chorvox::cli
