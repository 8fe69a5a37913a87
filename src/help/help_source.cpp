// SPDX-License-Identifier: MIT
#include "help/help_source.h"

#include <cstring>

#include "platform/cp437.h"

namespace chorvox {
namespace {

// At most three digits, no sign or blank, which bounds the result to 0..999; "007" gives 7. After
// a false return `number` may hold a partial value.
bool ParseTopicNumber(std::string_view text, int& number) {
  if (text.empty() || text.size() > 3) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

std::string_view StripCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

// Searches the joined lines, so a marker split between two lines is still found. lineOf gives the
// text line of each joined character, and a link belongs to the line that holds its '@': "Dog@0"
// followed by "12 " gives (12, first line).
std::vector<std::pair<int32_t, int>> TopicLinks(const HelpTopic& topic) {
  std::string joined;
  std::vector<int> lineOf;
  for (int i = 1; i <= topic.lineCount && i <= kMaxHelpLines; ++i) {
    joined += topic.lines[static_cast<size_t>(i)];
    // Only the newly added positions are filled with i; the earlier ones keep their line.
    lineOf.resize(joined.size(), i);
  }
  std::vector<std::pair<int32_t, int>> links;
  // Steps over the whole marker, so its three characters are not searched for another '@'.
  for (size_t at = joined.find('@'); at != std::string::npos; at = joined.find('@', at + 4)) {
    links.emplace_back(MarkerTopic(std::string_view(joined).substr(at + 1, 3)), lineOf[at]);
  }
  return links;
}

// Works in two passes: the first splits the source into topics, the second checks the links, which
// may point to topics further down. It stops at the first error, and `topics` then still holds
// what was read so far.
bool CompileHelpSource(std::string_view source, std::map<int, HelpTopic>& topics,
                       HelpSourceError& error) {
  topics.clear();
  std::map<int, std::vector<int>> sourceLineOf;  // topic -> source line of each text line
  std::map<int, int> headingLine;
  HelpTopic* current = nullptr;
  int currentNumber = -1;
  int lineNumber = 0;
  const auto fail = [&](int line, std::string message) {
    error = {line, std::move(message)};
    return false;
  };
  size_t start = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view raw = StripCarriageReturn(source.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // A source that ends in a line break leaves one empty piece here, which is no line.
    if (end == source.size() && raw.empty()) break;
    // Skipped before the conversion, so comments may hold characters outside code page 437.
    if (!raw.empty() && raw[0] == ';') continue;
    std::string line;
    size_t bad = 0;
    if (!TryCp437(raw, line, &bad)) {  // `line` holds the characters before the bad one
      return fail(lineNumber, "character at column " + std::to_string(line.size() + 1) +
                                  " is not in code page 437");
    }
    // Bytes below 32 are the PC's pictures of control codes (U+263A is byte 1); the viewer
    // cannot write them as text.
    for (size_t k = 0; k < line.size(); ++k) {
      if (static_cast<unsigned char>(line[k]) < 0x20) {
        return fail(lineNumber, "character at column " + std::to_string(k + 1) +
                                    " is not in code page 437's printable set");
      }
    }
    if (line.rfind("==", 0) == 0) {
      std::string_view rest = std::string_view(line).substr(2);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      // Without a blank the whole rest is taken as the number and the title stays empty, which is
      // refused below. Only one blank is removed before the title.
      const size_t blank = rest.find(' ');
      const std::string_view numberText = rest.substr(0, blank);
      std::string_view title = blank == std::string_view::npos ? "" : rest.substr(blank + 1);
      int number = 0;
      if (!ParseTopicNumber(numberText, number)) {
        return fail(lineNumber, "topic heading without a number 0..999");
      }
      // Has to precede topics[number] below, which creates the entry.
      if (topics.count(number)) {
        return fail(lineNumber, "topic " + std::to_string(number) + " given twice (first at line " +
                                    std::to_string(headingLine[number]) + ")");
      }
      if (title.empty()) return fail(lineNumber, "topic without a title");
      if (title.size() > kMaxHelpLineLength) {
        return fail(lineNumber, "title longer than 80 characters");
      }
      // The pointer stays valid while further topics are added, since std::map does not move its
      // elements.
      current = &topics[number];
      currentNumber = number;
      headingLine[number] = lineNumber;
      current->lines[0] = std::string(title);
      continue;
    }
    if (line.empty()) continue;
    if (!current) return fail(lineNumber, "text before the first topic heading");
    // The line is not empty here, so back() is allowed. "cat" is stored as "cat ", "cat#"
    // unchanged and "cat\" as "cat".
    std::string stored = line;
    if (stored.back() == '\\') {
      stored.pop_back();
    } else if (stored.back() != '#') {
      stored.push_back(' ');
    }
    // The limit applies to the stored form: 80 plain characters become 81 and are refused, while
    // 80 characters ending in '#' still fit.
    if (stored.size() > kMaxHelpLineLength) {
      return fail(lineNumber, "line longer than 80 characters (the joining blank included)");
    }
    if (current->lineCount >= kMaxHelpLines) {
      return fail(lineNumber, "topic " + std::to_string(currentNumber) + " has more than 50 lines");
    }
    // Text lines count from 1, as lines[0] is the title; the check above keeps the index within
    // 50.
    ++current->lineCount;
    current->lines[current->lineCount] = stored;
    // Entry k - 1 is the source line of text line k. Comments and empty lines are not stored, so
    // the two numberings drift apart and errors need this table.
    sourceLineOf[currentNumber].push_back(lineNumber);
  }
  if (topics.empty()) return fail(0, "no topics");
  for (const auto& [number, topic] : topics) {
    std::string joined;
    for (int i = 1; i <= topic.lineCount; ++i) joined += topic.lines[static_cast<size_t>(i)];
    for (const auto& [target, textLine] : TopicLinks(topic)) {
      const int at = sourceLineOf[number][static_cast<size_t>(textLine - 1)];
      if (!topics.count(target)) {
        return fail(at, "link to topic " + std::to_string(target) + ", which does not exist");
      }
    }
    // The viewer highlights the word that runs up to the '@'; after a blank, a '#' or at the start
    // of the text there would be no word to show.
    for (size_t a = joined.find('@'); a != std::string::npos; a = joined.find('@', a + 4)) {
      if (a == 0 || joined[a - 1] == ' ' || joined[a - 1] == '#') {
        int textLine = 1, length = 0;
        while (textLine < topic.lineCount &&
               length + static_cast<int>(topic.lines[static_cast<size_t>(textLine)].size()) <=
                   static_cast<int>(a)) {
          length += static_cast<int>(topic.lines[static_cast<size_t>(textLine)].size());
          ++textLine;
        }
        return fail(sourceLineOf[number][static_cast<size_t>(textLine - 1)],
                    "keyword link without a word directly before '@'");
      }
    }
  }
  return true;
}

// ReadHelpTopic finds a topic by position, so gaps must be filled: topics 0 and 5 alone give six
// records, 24822 bytes. The keys must not be negative.
std::vector<uint8_t> HelpFileBytes(const std::map<int, HelpTopic>& topics) {
  const int count = topics.empty() ? 0 : topics.rbegin()->first + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kHelpTopicBytes, 0);
  const HelpTopic empty;
  for (int n = 0; n < count; ++n) {
    const auto it = topics.find(n);
    EncodeHelpTopic(it == topics.end() ? empty : it->second, n,
                    bytes.data() + static_cast<size_t>(n) * kHelpTopicBytes);
  }
  return bytes;
}

// Collects problems instead of stopping at the first. An incomplete record at the end is reported
// by the size check but not examined.
std::vector<std::string> CheckHelpFile(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> problems;
  if (bytes.empty()) return {"the file is empty"};
  if (bytes.size() % kHelpTopicBytes != 0) {
    problems.push_back("size " + std::to_string(bytes.size()) + " is not a multiple of " +
                       std::to_string(kHelpTopicBytes) + " bytes");
  }
  const size_t count = bytes.size() / kHelpTopicBytes;
  std::vector<HelpTopic> topics;
  for (size_t n = 0; n < count; ++n) {
    const uint8_t* record = bytes.data() + n * kHelpTopicBytes;
    // Counts and lengths are checked on the raw bytes, because DecodeHelpTopic cuts them to the
    // limits and would hide the damage.
    const int lineCount = record[4] | (record[5] << 8);
    const std::string where = "topic " + std::to_string(n) + ": ";
    if (lineCount > kMaxHelpLines) {
      problems.push_back(where + "line count " + std::to_string(lineCount) + " exceeds 50");
    }
    for (int i = 0; i <= std::min(lineCount, kMaxHelpLines); ++i) {
      const int length = record[6 + kHelpLineBytes * i];
      if (length > kMaxHelpLineLength) {
        problems.push_back(where + "line " + std::to_string(i) + " has length " +
                           std::to_string(length));
      }
    }
    topics.push_back(DecodeHelpTopic(record));
  }
  // Runs after all records are decoded, since a link may point forward. A target with an empty
  // title counts as missing: that is how HelpFileBytes fills a gap.
  for (size_t n = 0; n < topics.size(); ++n) {
    for (const auto& [target, line] : TopicLinks(topics[n])) {
      if (target < 0 || static_cast<size_t>(target) >= topics.size() ||
          topics[static_cast<size_t>(target)].lines[0].empty()) {
        problems.push_back("topic " + std::to_string(n) + ", line " + std::to_string(line) +
                           ": link to topic " + std::to_string(target) + ", which does not exist");
      }
    }
  }
  return problems;
}

}  // namespace chorvox
