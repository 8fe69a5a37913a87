// SPDX-License-Identifier: MIT
// Arbitrary bytes as a help file: every record decoded and reflowed at every width, its lines
// written as the viewer writes them, the bytes compiled as help source, and the viewer run
// over the bytes as CHORVOX.HLP with a short key script.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "help/help_file.h"
#include "help/help_source.h"
#include "help/help_viewer.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

using namespace chorvox;

// The viewer runs in a scratch working directory of the process.
const std::string& ScratchDir() {
  static const fuzzing::ProcessScratchDir dir("chorvox-fuzz-help");
  return dir.path();
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

void ReflowAndWrite(Platform& p, const HelpTopic& topic) {
  for (int width = 1; width <= kMaxHelpLineLength; ++width) {
    p.text.SetWindow(1, 1, 80, 25);
    p.text.ClearScreen();
    int keywordCount = 0;
    int32_t linkTarget = kNoLink;
    const int selected = width % 5;
    ReflowHelpTopic(topic, width, [&](std::string_view line) {
      WriteHelpLine(p, line, selected, keywordCount, linkTarget);
    });
  }
}

void RunViewer(const uint8_t* data, size_t size) {
  static constexpr HelpWindowRect kWindows[] = {
      {30, 3, 79, 15}, {5, 2, 74, 10}, {40, 5, 79, 23}, {5, 11, 74, 23}};
  const uint8_t first = size > 0 ? data[0] : 0;
  const int records = static_cast<int>(size / kHelpTopicBytes);
  const int32_t topic = first % (records + 2);  // now and then one beyond the end
  // A fixed script, then 24 keys from the input's last bytes.
  static constexpr const char* kKeys[] = {"Tab", "Enter", "PgDn", "PgUp", "F5", "F1", "Esc", "Up"};
  std::string script = "Tab Enter PgDn Tab Enter PgUp F5 Tab Tab Enter PgDn F1 F5 F1 ";
  for (size_t i = 0; i < 24 && i < size; ++i) {
    script += kKeys[data[size - 1 - i] % 8];
    script += ' ';
  }
  HeadlessDevice device(ParseKeyScript(script + "Esc Esc"));
  Platform p(device);
  try {
    ShowHelp(p, topic, kWindows[first % 4]);
  } catch (const IoError&) {
    // A link or a topic beyond the end of the file is a defined error.
  } catch (const ScriptEnded&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeadlessDevice device;
  Platform p(device);
  for (size_t at = 0; at + kHelpTopicBytes <= size; at += kHelpTopicBytes) {
    const HelpTopic topic = DecodeHelpTopic(data + at);
    ReflowAndWrite(p, topic);
    (void)TopicLinks(topic);
  }

  const std::string_view source(reinterpret_cast<const char*>(data), size);
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  if (CompileHelpSource(source, topics, error)) {
    (void)CheckHelpFile(HelpFileBytes(topics));
  }
  (void)CheckHelpFile(std::vector<uint8_t>(data, data + size));

  const fuzzing::DirectoryVisit visit(ScratchDir());
  WriteFile(kHelpFileName, data, size);
  RunViewer(data, size);
  return 0;
}
