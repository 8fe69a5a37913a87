// SPDX-License-Identifier: MIT
#pragma once
// The help file CHORVOX.HLP (fixed-size topic records) and the page file HILFE.TMP that holds
// one topic reflowed to the width of the help window.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/input_file.h"

namespace chorvox {

constexpr int kHelpTopicBytes = 4137;
constexpr int kHelpLineBytes = 81;
constexpr int kMaxHelpLines = 50;
constexpr int kMaxHelpLineLength = 80;
constexpr int kMaxHelpTopic = 999;
constexpr int32_t kNoLink = 1000;
inline constexpr const char* kHelpFileName = "CHORVOX.HLP";
inline constexpr const char* kPageFileName = "HILFE.TMP";

// One topic: lines[0] is the title, lines[1..lineCount] the text (code page 437).
struct HelpTopic {
  uint16_t lineCount = 0;
  std::array<std::string, kMaxHelpLines + 1> lines;
};

// Record form of a topic (4137 bytes); the reserved bytes hold the topic number.
void EncodeHelpTopic(const HelpTopic& topic, int32_t number, uint8_t* bytes);
// Reads a record; a damaged record is taken as far as it goes (line count cut to 50, line
// lengths to 80).
HelpTopic DecodeHelpTopic(const uint8_t* bytes);

// Reads topic `topic` from the file; throws IoError when the file cannot be read, is no
// regular file where `kind` asks for one, or the topic lies beyond its end.
HelpTopic ReadHelpTopic(const std::string& fileName, int32_t topic,
                        InputKind kind = InputKind::kStream);

// Reflows a topic to `width` visible characters: record 0 the title, record 1 its underline,
// then the text lines (keyword markers kept). Returns lastRecord.
uint16_t ReflowHelpTopic(const HelpTopic& topic, int width,
                         const std::function<void(std::string_view)>& record);

// Builds the page file HILFE.TMP for one topic of CHORVOX.HLP; returns lastRecord.
void BuildHelpPages(int32_t topic, uint16_t width, uint16_t& lastRecord);

// Reads `count` records of the page file from record `first` on.
void ReadPageRecords(int first, int count, const std::function<void(std::string_view)>& record);

// The value of the three characters of a keyword marker: a decimal number with leading
// blanks allowed, 0 when they are no number.
int32_t MarkerTopic(std::string_view threeCharacters);

}  // namespace chorvox
