// SPDX-License-Identifier: MIT
// The user guide (README.md) and the lesson sheets (docs/lessons/*.md) say what the program
// prints, and this test holds them to it, with the shipped animal and help files:
// - every command shown as "$ chorvox ..." (or "$ sed/cp ...") in a code block runs, in
//   the order of the text, in a scratch copy of the run directory kept for that text, and
//   prints exactly the lines shown under it (a line ending in "..." stands for any line that
//   starts with the text before it); a file that two commands of one block both write must
//   come out the same both times;
// - every number marked <!-- check: ARGS => QUERY --> is what `chorvox ARGS` gives for the
//   query, written with the text's own number of decimals (an HTML comment holds no "--",
//   so an option is written name=value there: "analyze a=12 b=12" is "analyze --a 12
//   --b 12"; ARGS that start with "chorvox" or a shell command are run as they stand);
// - every picture of the guide is what the guide's own command for it draws now.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/run_binary.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::ReadFile;

const fs::path kSource = CHORVOX_SOURCE_DIR;

std::vector<fs::path> Texts() {
  std::vector<fs::path> texts{kSource / "README.md"};
  std::vector<fs::path> lessons;
  for (const auto& entry : fs::directory_iterator(kSource / "docs" / "lessons")) {
    if (entry.path().extension() == ".md") lessons.push_back(entry.path());
  }
  std::sort(lessons.begin(), lessons.end());
  texts.insert(texts.end(), lessons.begin(), lessons.end());
  return texts;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Indent(const std::string& line) {
  return line.find_first_not_of(' ');
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A scratch copy of the run directory: the shipped TIERE.DAT and CHORVOX.HLP, the source's
// data folder as `data`, and `chorvox` on the PATH, as a user of the guide has them.
class RunDir {
 public:
  RunDir() {
    char tmpl[] = "/tmp/chorvox-guide-XXXXXX";
    path_ = mkdtemp(tmpl);
    for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
      fs::copy_file(fs::path(CHORVOX_RUN_DIR) / name, path_ / name);
    }
    fs::create_directory_symlink(kSource / "data", path_ / "data");
    fs::create_directory(path_ / ".bin");
    fs::create_symlink(CHORVOX_BINARY, path_ / ".bin" / "chorvox");
  }
  ~RunDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

  // Runs a shell command line here; its standard output followed by its standard error (the
  // texts show messages after the output).
  std::string Run(const std::string& command) const {
    const fs::path out = path_ / ".out", err = path_ / ".err";
    const std::string line = "cd '" + path_.string() + "' && PATH='" + (path_ / ".bin").string() +
                             "':\"$PATH\" && { " + command + " ; } >'" + out.string() + "' 2>'" +
                             err.string() + "' </dev/null";
    const int status = std::system(line.c_str());
    (void)status;
    std::string text = ReadFile(out) + ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return text;
  }

 private:
  fs::path path_;
};

// --- commands shown with their output ---

struct Shown {
  std::string command;
  std::vector<std::string> output;
  int line = 0;
};

// The shell sessions of a text: runs of lines in a code block whose first line starts with
// "$ ". A session ends at a blank line or a line indented less than its first.
std::vector<std::vector<Shown>> Sessions(const std::vector<std::string>& lines) {
  std::vector<std::vector<Shown>> sessions;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t indent = Indent(lines[i]);
    if (indent == std::string::npos || !StartsWith(lines[i].substr(indent), "$ ")) continue;
    std::vector<Shown> session;
    for (; i < lines.size(); ++i) {
      const size_t here = Indent(lines[i]);
      if (here == std::string::npos || here < indent) break;
      const std::string text = lines[i].substr(indent);
      if (StartsWith(text, "$ ")) {
        Shown shown{text.substr(2), {}, static_cast<int>(i + 1)};
        while (!shown.command.empty() && shown.command.back() == '\\' && i + 1 < lines.size()) {
          shown.command.back() = ' ';
          ++i;
          shown.command += lines[i].substr(Indent(lines[i]));
        }
        session.push_back(shown);
      } else if (!session.empty()) {
        session.back().output.push_back(text);
      }
    }
    sessions.push_back(session);
  }
  return sessions;
}

bool LineMatches(const std::string& expected, const std::string& actual) {
  if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    return StartsWith(actual, expected.substr(0, expected.size() - 3));
  }
  return expected == actual;
}

// The files a command line names as its outputs.
std::vector<std::string> OutputsOf(const std::string& command) {
  std::vector<std::string> outputs;
  std::stringstream words(command);
  std::string word, previous;
  while (words >> word) {
    if (previous == "-o" || previous == "--png" || previous == "--plot" || previous == "--text") {
      outputs.push_back(word);
    }
    if (previous == ">") outputs.push_back(word);
    previous = word;
  }
  return outputs;
}

TEST(GuideAndLessons, EveryShownCommandPrintsWhatTheTextShows) {
  int commands = 0;
  for (const fs::path& text : Texts()) {
    RunDir dir;  // one for each text, whose sessions follow each other as a reader runs them
    for (const std::vector<Shown>& session : Sessions(Lines(ReadFile(text)))) {
      std::map<std::string, std::string> written;  // file -> bytes, within this session
      for (const Shown& shown : session) {
        const std::string where = text.filename().string() + ":" + std::to_string(shown.line);
        ASSERT_TRUE(StartsWith(shown.command, "chorvox ") || StartsWith(shown.command, "sed ") ||
                    StartsWith(shown.command, "cp "))
            << where << ": a shown command runs chorvox or prepares its files: " << shown.command;
        const std::vector<std::string> actual = Lines(dir.Run(shown.command));
        ++commands;
        bool same = actual.size() == shown.output.size();
        for (size_t k = 0; same && k < actual.size(); ++k) {
          same = LineMatches(shown.output[k], actual[k]);
        }
        std::string got;
        for (const std::string& l : actual) got += "\n  " + l;
        EXPECT_TRUE(same) << where << ": " << shown.command << "\nprints:" << got;
        for (const std::string& file : OutputsOf(shown.command)) {
          const std::string bytes = ReadFile(dir.path() / file);
          const auto [it, added] = written.insert({file, bytes});
          EXPECT_TRUE(added || it->second == bytes)
              << where << ": " << file << " differs from the one an earlier command wrote";
        }
      }
    }
  }
  EXPECT_GT(commands, 20);
}

// --- numbers marked as answers ---

// The steps of an oscillator's equilibrium set in groups of neighbouring steps (the last and
// the first step are neighbours), ordered by their lowest step.
std::vector<std::vector<int>> Groups(const std::vector<int>& steps, int cycleSteps) {
  std::vector<std::vector<int>> groups;
  for (const int s : steps) {
    if (!groups.empty() && groups.back().back() + 1 == s) {
      groups.back().push_back(s);
    } else {
      groups.push_back({s});
    }
  }
  if (groups.size() > 1 && groups.front().front() == 0 && groups.back().back() == cycleSteps - 1) {
    groups.front().insert(groups.front().end(), groups.back().begin(), groups.back().end());
    groups.pop_back();
  }
  for (auto& g : groups) std::sort(g.begin(), g.end());
  std::sort(groups.begin(), groups.end());
  return groups;
}

std::vector<int> EquilibriumSteps(const Json& osc) {
  std::vector<int> steps;
  const int k = osc.at("iterationsToEquilibrium");
  for (int s = 0; s < osc.at("cycleSteps").get<int>(); ++s) {
    if (osc.at("lastReached")[s].get<int>() >= k) steps.push_back(s);
  }
  return steps;
}

// `n` of "phase2", 1 when there is none.
size_t Ordinal(const std::string& name, const std::string& stem) {
  return name.size() > stem.size() ? std::stoul(name.substr(stem.size())) : 1;
}

// A query on one oscillator of `chorvox analyze`.
double AnalyzeQuery(const Json& osc, const std::string& name) {
  const int steps = osc.at("cycleSteps");
  const int k = osc.at("iterationsToEquilibrium");
  const auto groups = Groups(EquilibriumSteps(osc), steps);
  if (name == "K") return k;
  if (name == "H") return osc.at("entropy")[k - 1];
  if (name == "groups") return static_cast<double>(groups.size());
  if (name == "cobweb") return static_cast<double>(osc.at("cobwebSteps").size());
  if (name == "cycle") {  // the cycle the map runs round from the first equilibrium step
    int s = groups.at(0).at(0);
    for (int i = 0; i < steps; ++i) s = osc.at("poincareMap")[s];
    int length = 1;
    for (int t = osc.at("poincareMap")[s]; t != s; t = osc.at("poincareMap")[t]) ++length;
    return length;
  }
  if (StartsWith(name, "phase")) return groups.at(Ordinal(name, "phase") - 1).front() * 1.0 / steps;
  if (StartsWith(name, "T")) {  // perturbed cycle T/τ at the group's lowest step
    const int s = groups.at(Ordinal(name, "T") - 1).front();
    return (s + osc.at("response")[s].get<int>()) * 1.0 / steps;
  }
  throw std::invalid_argument("unknown query " + name);
}

std::string Argument(const std::string& args, const std::string& option) {
  std::stringstream words(args);
  for (std::string word; words >> word;) {
    if (word == option && words >> word) return word;
  }
  return "";
}

struct Answer {
  std::string text;  // the number as the text writes it
  std::string args, query;
  std::string where;
};

// The command line of a check: name=value words become "--name value".
std::string CheckedCommand(const std::string& args) {
  static const std::regex option(R"((^| )([a-z][a-z-]*)=(\S+))");
  std::string command = std::regex_replace(args, option, "$1--$2 $3");
  static const std::set<std::string> subcommands = {"analyze", "sweep",    "range",
                                                    "render",  "simulate", "animals"};
  if (subcommands.count(command.substr(0, command.find(' ')))) command = "chorvox " + command;
  return command;
}

std::vector<Answer> Answers(const fs::path& file) {
  static const std::regex marked(R"(([0-9][0-9.:]*)[*`]*\s*<!-- check: (.*?) => (\S+) -->)");
  const std::string text = ReadFile(file);
  std::vector<Answer> answers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), marked);
       it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    const int line =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + m.position(), '\n'));
    answers.push_back(
        {m[1], CheckedCommand(m[2]), m[3], file.filename().string() + ":" + std::to_string(line)});
  }
  return answers;
}

class Answerer {
 public:
  // The answer to a query on the output of a command line, as text with the decimals of
  // `like`.
  std::string Give(const std::string& command, const std::string& query, const std::string& like) {
    const size_t at = command.rfind("chorvox ");
    const std::string args = command.substr(at == std::string::npos ? 0 : at + 8);
    const std::string subcommand = args.substr(0, args.find(' '));
    const Json& doc = Output(command);
    if (query == "nm") return NToM(doc);
    const size_t point = like.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(like.size() - point - 1);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, Value(subcommand, args, doc, query));
    return text;
  }

 private:
  const Json& Output(const std::string& command) {
    auto it = outputs_.find(command);
    if (it == outputs_.end()) it = outputs_.emplace(command, Json::parse(dir_.Run(command))).first;
    return it->second;
  }

  double Value(const std::string& subcommand, const std::string& args, const Json& doc,
               const std::string& query) {
    if (query.front() == '.') {  // a path of keys and indices into the output
      const Json* at = &doc;
      std::stringstream parts(query.substr(1));
      for (std::string part; std::getline(parts, part, '.');) {
        at = std::isdigit(static_cast<unsigned char>(part[0])) ? &at->at(std::stoul(part))
                                                               : &at->at(part);
      }
      return at->get<double>();
    }
    const int oscillator = query[0] == 'A' ? 1 : 2;
    const std::string name = query.substr(2);
    if (subcommand == "analyze") return AnalyzeQuery(doc.at("oscillators")[oscillator - 1], name);
    if (subcommand == "simulate" && name == "period") {
      std::vector<int> calls;
      for (const Json& c : doc.at("calls")) {
        if (c[1] == oscillator) calls.push_back(c[0]);
      }
      return calls.at(calls.size() - 1) - calls.at(calls.size() - 2);
    }
    if (subcommand == "sweep") return SweepQuery(args, doc, oscillator, name);
    throw std::invalid_argument("unknown query " + query + " for " + subcommand);
  }

  // "run@R.from" and "run@R.to": the ratios τB/τA at the ends of the run of columns, around
  // the column nearest R, whose equilibrium set has as many groups as that column's;
  // "groups@R": that number.
  double SweepQuery(const std::string& args, const Json& doc, int oscillator,
                    const std::string& name) {
    const size_t at = name.find('@');
    const std::string what = name.substr(0, at);
    const std::string rest = name.substr(at + 1);
    const size_t end = rest.rfind('.');
    const bool run = what == "run";
    const double ratio = std::stod(run ? rest.substr(0, end) : rest);
    std::string animals = Argument(args, "--animals");
    const Json& a = Output("chorvox analyze --a " + Argument(args, "--a") + " --b periodic:1000" +
                           (animals.empty() ? "" : " --animals " + animals));
    const double cycleA = a.at("oscillators")[0].at("cycleLength");
    std::vector<double> ratios;
    std::vector<size_t> counts;
    for (const Json& column : doc.at("data")) {
      for (const Json& osc : column.at("oscillators")) {
        if (osc.at("oscillator") != oscillator) continue;
        ratios.push_back(column.at("cycleLengthB").get<double>() / cycleA);
        counts.push_back(Groups(osc.at("equilibriumSteps").get<std::vector<int>>(),
                                osc.at("cycleSteps").get<int>())
                             .size());
      }
    }
    size_t j = 0;
    for (size_t k = 0; k < ratios.size(); ++k) {
      if (std::abs(ratios[k] - ratio) < std::abs(ratios[j] - ratio)) j = k;
    }
    if (!run) return static_cast<double>(counts.at(j));
    size_t first = j, last = j;
    while (first > 0 && counts[first - 1] == counts[j]) --first;
    while (last + 1 < counts.size() && counts[last + 1] == counts[j]) ++last;
    return rest.substr(end + 1) == "from" ? ratios[first] : ratios[last];
  }

  // "n:m" of a simulation's second half: the ratio of B's mean cycle to A's, as the nearest
  // fraction with numbers up to 6.
  static std::string NToM(const Json& doc) {
    std::vector<int> calls[3];
    const int lastStep = doc.at("calls").back()[0];
    for (const Json& c : doc.at("calls")) {
      if (c[0].get<int>() >= lastStep / 2) calls[c[1].get<int>()].push_back(c[0]);
    }
    const auto mean = [](const std::vector<int>& v) {
      return (v.back() - v.front()) * 1.0 / static_cast<double>(v.size() - 1);
    };
    const double r = mean(calls[2]) / mean(calls[1]);
    int n = 1, m = 1;
    for (int mm = 1; mm <= 6; ++mm) {
      for (int nn = 1; nn <= 6; ++nn) {
        if (std::gcd(nn, mm) == 1 && std::abs(nn * 1.0 / mm - r) < std::abs(n * 1.0 / m - r)) {
          n = nn;
          m = mm;
        }
      }
    }
    return std::to_string(n) + ":" + std::to_string(m);
  }

  RunDir dir_;
  std::map<std::string, Json> outputs_;
};

TEST(GuideAndLessons, EveryMarkedAnswerIsWhatTheProgramGives) {
  Answerer answerer;
  int checked = 0;
  for (const fs::path& text : Texts()) {
    for (const Answer& a : Answers(text)) {
      std::string given;
      try {
        given = answerer.Give(a.args, a.query, a.text);
      } catch (const std::exception& e) {
        ADD_FAILURE() << a.where << ": " << a.args << " => " << a.query << ": " << e.what();
        continue;
      }
      EXPECT_EQ(a.text, given) << a.where << ": " << a.args << " => " << a.query;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

// --- the guide's pictures ---

// Every command line of the guide's code blocks (continuations joined, "$ " left out).
std::vector<std::string> CodeCommands(const std::vector<std::string>& lines) {
  std::vector<std::string> commands;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t indent = Indent(lines[i]);
    if (indent == std::string::npos) continue;
    std::string text = lines[i].substr(indent);
    if (StartsWith(text, "$ ")) text = text.substr(2);
    if (!StartsWith(text, "chorvox ")) continue;
    while (!text.empty() && text.back() == '\\' && i + 1 < lines.size()) {
      text.back() = ' ';
      ++i;
      text += lines[i].substr(Indent(lines[i]));
    }
    commands.push_back(text);
  }
  return commands;
}

TEST(GuideAndLessons, TheGuidesPicturesAreWhatTheProgramDrawsNow) {
  const std::vector<std::string> lines = Lines(ReadFile(kSource / "README.md"));
  std::set<std::string> shown;  // pictures the guide shows
  static const std::regex image(R"(\]\(docs/images/([^)]+\.png)\))");
  for (const std::string& line : lines) {
    for (auto it = std::sregex_iterator(line.begin(), line.end(), image);
         it != std::sregex_iterator(); ++it) {
      shown.insert((*it)[1]);
    }
  }
  std::set<std::string> made;
  for (const std::string& command : CodeCommands(lines)) {
    for (const std::string& file : OutputsOf(command)) {
      if (!shown.count(file)) continue;
      RunDir dir;
      const std::string said = dir.Run(command);
      RgbImage now, guide;
      ASSERT_TRUE(testing::ReadPng(dir.path() / file, now)) << command << "\n" << said;
      ASSERT_TRUE(testing::ReadPng(kSource / "docs" / "images" / file, guide)) << file;
      EXPECT_TRUE(now.width == guide.width && now.height == guide.height && now.rgb == guide.rgb)
          << "docs/images/" << file << " is not what `" << command << "` draws now";
      made.insert(file);
    }
  }
  // The browser page's picture is a screenshot of the web edition, which no command draws.
  shown.erase("web-page.png");
  for (const std::string& file : shown) {
    EXPECT_TRUE(made.count(file)) << "the guide shows docs/images/" << file
                                  << " but gives no command that draws it";
  }
}

}  // namespace
}  // namespace chorvox
