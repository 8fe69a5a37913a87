// SPDX-License-Identifier: MIT
#pragma once
// The readable source of the help file and its compilation into CHORVOX.HLP.
//
// Source format (UTF-8): lines starting with ';' are comments; "== N Title" starts topic N
// (0..999); the lines after it are its text. Every text line is stored with one blank added,
// so that lines join into flowing text, except a line ending in '#' (paragraph break) or in
// '\' (the backslash is dropped and the next line continues the word). Empty lines are
// skipped. "word@NNN" links the word to topic NNN.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_file.h"

namespace chorvox {

struct HelpSourceError {
  int line = 0;  // 1-based source line, 0 for the file as a whole
  std::string message;
};

// Compiles the source; on success fills `topics` (by number) and returns true.
bool CompileHelpSource(std::string_view source, std::map<int, HelpTopic>& topics,
                       HelpSourceError& error);

// The help file's bytes: records for topics 0..the highest number, empty where none is given.
std::vector<uint8_t> HelpFileBytes(const std::map<int, HelpTopic>& topics);

// Problems of a compiled help file (empty when it is sound): record size, line counts and
// lengths, links to topics that do not exist.
std::vector<std::string> CheckHelpFile(const std::vector<uint8_t>& bytes);

// Every keyword link of a topic's joined text: (target topic, index of the text line).
std::vector<std::pair<int32_t, int>> TopicLinks(const HelpTopic& topic);

}  // namespace chorvox
