// SPDX-License-Identifier: MIT
#include "help/help_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/errors.h"
#include "platform/own_files.h"

namespace chorvox {
namespace {

// Closes a C file on every path out.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Fills one 81-byte slot: a length byte, then at most 80 characters, the rest zero. Longer text is
// cut without notice. Clearing the slot first matters because BuildHelpPages reuses one buffer for
// every record.
void StoreLine(const std::string& text, uint8_t* at) {
  const size_t n = std::min<size_t>(text.size(), kMaxHelpLineLength);
  std::memset(at, 0, kHelpLineBytes);
  at[0] = static_cast<uint8_t>(n);
  std::memcpy(at + 1, text.data(), n);
}

std::string LoadLine(const uint8_t* at) {
  // A damaged length byte can be as high as 255; the cut keeps the read inside the slot.
  const size_t n = std::min<size_t>(at[0], kMaxHelpLineLength);
  return std::string(reinterpret_cast<const char*>(at + 1), n);
}

}  // namespace

// Layout: 4 bytes topic number and 2 bytes line count, both low byte first, then 51 slots of 81
// bytes (title and 50 lines), so 6 + 4131 = 4137. Unused slots are written as well.
void EncodeHelpTopic(const HelpTopic& topic, int32_t number, uint8_t* bytes) {
  std::memset(bytes, 0, kHelpTopicBytes);
  const uint32_t n = static_cast<uint32_t>(number);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(n >> (8 * i));
  bytes[4] = static_cast<uint8_t>(topic.lineCount & 0xFF);
  bytes[5] = static_cast<uint8_t>(topic.lineCount >> 8);
  for (int i = 0; i <= kMaxHelpLines; ++i)
    StoreLine(topic.lines[i], bytes + 6 + kHelpLineBytes * i);
}

// The topic number in bytes 0 to 3 is not looked at; a topic is known by its position in the file.
HelpTopic DecodeHelpTopic(const uint8_t* bytes) {
  HelpTopic topic;
  const int count = bytes[4] | (bytes[5] << 8);
  topic.lineCount = static_cast<uint16_t>(std::min(count, kMaxHelpLines));
  for (int i = 0; i <= kMaxHelpLines; ++i)
    topic.lines[i] = LoadLine(bytes + 6 + kHelpLineBytes * i);
  return topic;
}

HelpTopic ReadHelpTopic(const std::string& fileName, int32_t topic, InputKind kind) {
  InputFile file(fileName, kind);
  const std::string beyond =
      "help topic " + std::to_string(topic) + " lies beyond the end of the file";
  // Must come before the cast below, which would turn a negative number into a huge offset.
  if (topic < 0) throw IoError(fileName, EINVAL, beyond);
  uint8_t record[kHelpTopicBytes];
  file.Skip(uint64_t{static_cast<uint32_t>(topic)} * kHelpTopicBytes);
  if (file.Read(record, sizeof record) != sizeof record) throw IoError(fileName, EIO, beyond);
  return DecodeHelpTopic(record);
}

// " 12" gives 12, while "1 2", "12 " and an empty text give 0, so 0 can mean topic 0 or no number.
int32_t MarkerTopic(std::string_view three) {
  size_t i = 0;
  while (i < three.size() && three[i] == ' ') ++i;
  if (i == three.size()) return 0;
  int32_t value = 0;
  for (; i < three.size(); ++i) {
    if (three[i] < '0' || three[i] > '9') return 0;
    value = value * 10 + (three[i] - '0');
  }
  return value;
}

uint16_t ReflowHelpTopic(const HelpTopic& topic, int width,
                         const std::function<void(std::string_view)>& record) {
  // With a width of 0 the loop below would take no line and emit empty records forever.
  const size_t w = static_cast<size_t>(std::max(width, 1));
  const std::string& title = topic.lines[0];
  record(title);
  record(title.size() > 1 ? std::string(title.size() - 1, '\xDF') : std::string());
  // Index of the last record written, not a count: title and underline are records 0 and 1.
  uint16_t lastRecord = 1;
  const auto emit = [&](std::string_view text) {
    record(text.substr(0, kMaxHelpLineLength));
    ++lastRecord;
  };

  const int lineCount = std::min<int>(topic.lineCount, kMaxHelpLines);
  int i = 0;
  std::string rest;
  const auto takeLine = [&](std::string& buf) {
    // Counts up even when no line is left; i passing lineCount is what ends the outer loop.
    ++i;
    if (i <= lineCount) {
      buf += topic.lines[static_cast<size_t>(i)];
      return true;
    }
    return false;
  };
  do {
    std::string buf = rest;
    if (buf.size() < w) takeLine(buf);
    // Scan up to W visible characters; a keyword marker counts as none and is never cut.
    size_t pos = 0;
    size_t visible = 0;
    bool exhausted = false;
    while (visible < w && !exhausted) {
      if (pos >= buf.size()) {
        if (!takeLine(buf)) exhausted = true;
        continue;
      }
      if (buf[pos] == '@') {
        // A marker may be split between two stored lines, so lines are joined on until all four of
        // its characters are there.
        while (pos + 3 >= buf.size() && !exhausted) {
          if (!takeLine(buf)) exhausted = true;
        }
        pos = std::min(pos + 4, buf.size());
      } else {
        ++pos;
        ++visible;
      }
    }
    // Markers take room in the record but not on the screen: 71 visible characters with three
    // markers make 83 bytes, which are cut to 80.
    const std::string candidate = buf.substr(0, std::min<size_t>(pos, kMaxHelpLineLength));
    const size_t hash = candidate.find('#');
    if (hash != std::string::npos) {
      if (hash > 0) emit(std::string_view(candidate).substr(0, hash));
      emit({});
      rest = buf.substr(hash + 1);
    } else {
      const size_t blank = candidate.rfind(' ');
      // Breaks at the last blank and drops it: at width 10 "The quick brown" emits "The quick" and
      // leaves "brown". A blank at index 0 or 1 is no break point.
      if (blank != std::string::npos && blank >= 2) {
        emit(std::string_view(candidate).substr(0, blank));
        rest = buf.substr(blank + 1);
      } else {
        // A word longer than the width: cut after the W visible characters (with the
        // markers that follow them), so that a keyword marker stays whole.
        std::string cut = candidate;
        while (cut.size() + 4 <= static_cast<size_t>(kMaxHelpLineLength) &&
               cut.size() + 3 < buf.size() && buf[cut.size()] == '@') {
          cut += buf.substr(cut.size(), 4);
        }
        emit(cut);
        rest = buf.substr(cut.size());
      }
    }
  } while (i <= lineCount);

  // The rest is not word-wrapped.
  size_t hash;
  while ((hash = rest.find('#')) != std::string::npos) {
    emit(std::string_view(rest).substr(0, hash));
    emit({});
    rest.erase(0, hash + 1);
  }
  if (!rest.empty()) emit(rest);
  return lastRecord;
}

void BuildHelpPages(int32_t topicNumber, uint16_t width, uint16_t& lastRecord) {
  // Read before the page file is opened, so a topic that cannot be read throws without touching
  // that file.
  const HelpTopic topic = ReadHelpTopic(kHelpFileName, topicNumber, InputKind::kDataFile);
  FileCloser file{OpenOwnFile(kPageFileName, true)};
  uint8_t line[kHelpLineBytes];
  lastRecord = ReflowHelpTopic(topic, width, [&](std::string_view text) {
    StoreLine(std::string(text), line);
    if (std::fwrite(line, 1, kHelpLineBytes, file.f) != static_cast<size_t>(kHelpLineBytes)) {
      ThrowIoError(kPageFileName);
    }
  });
  FILE* f = file.f;
  // Taken from the closer so that the file is not closed twice. The result of fclose counts
  // because buffered records may only reach the disk there.
  file.f = nullptr;
  if (std::fclose(f) != 0) ThrowIoError(kPageFileName);
}

void ReadPageRecords(int first, int count, const std::function<void(std::string_view)>& record) {
  FileCloser file{OpenOwnFile(kPageFileName, false)};
  if (std::fseek(file.f, static_cast<long>(first) * kHelpLineBytes, SEEK_SET) != 0) {
    ThrowIoError(kPageFileName);
  }
  uint8_t line[kHelpLineBytes];
  for (int k = 0; k < count; ++k) {
    if (std::fread(line, 1, kHelpLineBytes, file.f) != static_cast<size_t>(kHelpLineBytes)) {
      if (std::ferror(file.f)) ThrowIoError(kPageFileName);
      throw IoError(kPageFileName, EIO, "page file ends early");
    }
    // The view points into a temporary string, so the callback must copy what it wants to keep.
    record(LoadLine(line));
  }
}

}  // namespace chorvox
