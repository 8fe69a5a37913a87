// SPDX-License-Identifier: MIT
#include "help/help_viewer.h"

#include <string>
#include <string_view>

#include "help/help_file.h"
#include "textui/text_utils.h"

namespace chorvox {
namespace {

// Holds the caller's screen, saved once by ShowHelp before anything is drawn. It lacks the help
// window and the key rows, so whoever restores it while help stays open must draw both again.
constexpr const char* kSavedScreen = "HSCHIRM.TMP";
// Full width, but rows 24 and 25 stay free for DrawHelpKeys.
constexpr HelpWindowRect kZoomedWindow{1, 2, 80, 23};

HelpWindowRect ActiveWindow(const HelpWindowRect& window, bool smallWindow) {
  return smallWindow ? window : kZoomedWindow;
}

void WriteColoured(Platform& p, std::string_view text, int colour, int background) {
  p.text.SetTextColor(colour);
  p.text.SetTextBackground(background);
  p.text.Write(text);
}

}  // namespace

// Leaves the text window set to the whole frame; SetHelpTextArea has to follow before topic text
// is written.
void DrawHelpWindow(Platform& p, const HelpWindowRect& window, bool smallWindow) {
  const HelpWindowRect r = ActiveWindow(window, smallWindow);
  p.text.SetWindow(r.x1, r.y1, r.x2, r.y2);
  p.text.SetTextBackground(0);
  p.text.ClearScreen();
  p.text.SetTextColor(15);
  DrawDoubleBox(p, 15);
  // Centres the six characters: for a window 80 columns wide 79 / 2 - 2 = 37, so the title covers
  // columns 37 to 42 of the top border.
  p.text.GotoXY((r.x2 - r.x1) / 2 - 2, 1);
  p.text.Write(" HELP ");
}

void DrawHelpKeys(Platform& p) {
  TextPage& t = p.text;
  t.SetWindow(1, 24, 80, 25);
  t.SetTextBackground(11);
  t.ClearScreen();
  // The parts alternate between key name and description, starting with a key, so adding or
  // dropping a single part swaps the colours of those after it.
  const auto pairRow = [&](int row, std::initializer_list<const char*> parts) {
    t.GotoXY(1, row);
    bool key = true;
    for (const char* part : parts) {
      t.SetTextColor(key ? 4 : 0);
      t.Write(part);
      key = !key;
    }
  };
  pairRow(
      1, {" Page Up/Down ", "Scroll screen ", "     Tab ", "Select keyword (", "Enter ", " Done)"});
  pairRow(2, {"           F5 ", "Zoom          ", "      F1 ", "Previous topic ", "         Esc ",
              "Close help"});
}

// w and h are each one less than the area set: zoomed, the area is 72 by 20 and the results are 71
// and 19. The spare row takes the cursor after the last line's WriteLine.
void SetHelpTextArea(Platform& p, const HelpWindowRect& window, bool smallWindow, int& w, int& h) {
  const HelpWindowRect r = ActiveWindow(window, smallWindow);
  p.text.SetWindow(r.x1 + 4, r.y1 + 1, r.x2 - 4, r.y2 - 1);
  w = r.x2 - r.x1 - 8;
  h = r.y2 - r.y1 - 2;
}

// keywordCount runs on over all records of a page, so keywords are numbered from 1 per page and
// linkTarget changes only at the selected one. "see Dog@012 now" is written as "see ", the keyword
// "Dog" and " now"; the marker itself is not shown.
void WriteHelpLine(Platform& p, std::string_view line, int selectedKeyword, int& keywordCount,
                   int32_t& linkTarget) {
  std::string_view rest = line;
  size_t at;
  while ((at = rest.find('@')) != std::string_view::npos) {
    ++keywordCount;
    // The keyword runs back from the marker to the preceding blank (1-based positions: a
    // search that reaches the first character takes the whole start of the line).
    size_t q = at + 1;
    while (q != 1 && rest[q - 1] != ' ') --q;
    if (q == 1) q = 0;
    WriteColoured(p, rest.substr(0, q), 11, 0);
    const std::string_view keyword = rest.substr(q, at - q);
    const std::string_view digits = rest.substr(at + 1, 3);
    if (keywordCount == selectedKeyword) {
      linkTarget = MarkerTopic(digits);
      WriteColoured(p, keyword, 14, 1);
    } else {
      WriteColoured(p, keyword, 14, 0);
    }
    // A marker cut off at the end of a record has fewer than four characters; substr would throw
    // on a start beyond the end.
    rest = rest.substr(std::min(rest.size(), at + 4));
  }
  WriteColoured(p, rest, 11, 0);
  p.text.WriteLine();
}

// Returns only on Esc, F1, F5 or Enter with a link selected, and leaves that key in `key`. The
// text area must already be set.
void ShowTopicPages(Platform& p, int32_t topic, int w, int h, int& firstLine, int& selectedKeyword,
                    int32_t& linkTarget, int& key, const HelpWindowRect& window, bool smallWindow) {
  uint16_t lastRecord = 0;
  // Built anew on each call, because a topic opened through a link overwrites the same page file.
  BuildHelpPages(topic, static_cast<uint16_t>(std::max(w, 1)), lastRecord);
  // The callers enter with firstLine 0, so this is the whole topic if it fits, else h. It stays
  // right while paging, as a page is turned only when more than h records exist.
  const int perPage = (lastRecord - firstLine < h) ? lastRecord + 1 : h;
  p.text.SetTextBackground(0);
  p.text.ClearScreen();
  bool redraw = true;
  int keywordCount = 0;
  int width = w, height = h;
  const auto clearArea = [&] {
    SetHelpTextArea(p, window, smallWindow, width, height);
    p.text.SetTextBackground(0);
    p.text.ClearScreen();
  };
  for (;;) {
    if (redraw) {
      keywordCount = 0;
      // Reset on each redraw so that Enter does nothing on a page without keywords.
      linkTarget = kNoLink;
      ReadPageRecords(firstLine, perPage, [&](std::string_view record) {
        WriteHelpLine(p, record, selectedKeyword, keywordCount, linkTarget);
      });
    }
    key = p.device.ReadKey();
    redraw = false;
    if (key == key::kEsc) return;
    if (key == 0) {
      key = p.device.ReadKey();
      if (key == scan::kPgDn) {  // while a record after the page is left
        if (firstLine + h <= lastRecord) {
          firstLine += h;
          // Keeps the last page full: with lastRecord 30 and h 19, paging down from 0 gives 19,
          // then 12, showing records 12 to 30.
          if (firstLine + h > lastRecord) firstLine = lastRecord - h + 1;
          clearArea();
          selectedKeyword = 1;
          redraw = true;
        }
      } else if (key == scan::kPgUp) {
        if (firstLine > 0) {
          clearArea();
          selectedKeyword = 1;
          redraw = true;
        }
        firstLine = firstLine > h ? firstLine - h : 0;
      } else if (key == scan::kF5 || key == scan::kF1) {
        return;
      }
    } else if (key == key::kTab) {
      if (keywordCount > 1) {
        ++selectedKeyword;
        if (selectedKeyword > keywordCount) selectedKeyword = 1;
        // Sets the area again without clearing it: the same text is written over itself and only
        // the highlight moves.
        SetHelpTextArea(p, window, smallWindow, width, height);
        redraw = true;
      }
    } else if (key == key::kEnter) {
      if (linkTarget != kNoLink) return;
    }
  }
}

namespace {

// Every link followed nests one topic deeper (F1 goes back one); from this depth on a link
// replaces the topic shown instead, so that no number of links followed exhausts the stack.
constexpr int kMaxTopicDepth = 500;

// `closed` is shared by all levels, so Esc ends every one of them, while `smallWindow` is a copy:
// zooming in a linked topic does not change the topic below it.
void RunHelpTopicAt(Platform& p, int32_t topic, const HelpWindowRect& window, bool smallWindow,
                    bool& closed, int depth) {
  int firstLine = 0;
  int selectedKeyword = 1;
  int32_t linkTarget = kNoLink;
  int w = 0, h = 0;
  int key = 0;
  SetHelpTextArea(p, window, smallWindow, w, h);
  do {
    ShowTopicPages(p, topic, w, h, firstLine, selectedKeyword, linkTarget, key, window,
                   smallWindow);
    if (key == key::kEsc) {
      closed = true;
    } else if (key == scan::kF5) {  // zoom or back
      smallWindow = !smallWindow;
      if (smallWindow) {
        // The zoomed window covered the screen around the small one, so that is brought back
        // first.
        RestoreTextScreen(p, kSavedScreen);
        DrawHelpKeys(p);
      }
      firstLine = 0;
      selectedKeyword = 1;
      DrawHelpWindow(p, window, smallWindow);
      SetHelpTextArea(p, window, smallWindow, w, h);
    } else if (key == key::kEnter && depth + 1 >= kMaxTopicDepth) {
      topic = linkTarget;
      firstLine = 0;
      selectedKeyword = 1;
      SetHelpTextArea(p, window, smallWindow, w, h);
    } else if (key == key::kEnter) {
      // F1 in the linked topic ends only that call; `key` here still holds Enter, so this loop
      // goes on and shows its own topic again from the top, with the same keyword number selected.
      RunHelpTopicAt(p, linkTarget, window, smallWindow, closed, depth + 1);
      RestoreTextScreen(p, kSavedScreen);
      DrawHelpKeys(p);
      firstLine = 0;
      DrawHelpWindow(p, window, smallWindow);
      SetHelpTextArea(p, window, smallWindow, w, h);
      p.text.SetTextBackground(0);
      p.text.ClearScreen();
    }
  } while (key != scan::kF1 && !closed);
}

}  // namespace

// Sets `closed` to true on Esc but never to false, so the caller has to clear it first.
void RunHelpTopic(Platform& p, int32_t topic, const HelpWindowRect& window, bool smallWindow,
                  bool& closed) {
  RunHelpTopicAt(p, topic, window, smallWindow, closed, 0);
}

// F1 in the first topic has nothing to go back to and ends the help as Esc does; both ways lead to
// the final restore.
void ShowHelp(Platform& p, int32_t topic, HelpWindowRect window) {
  SaveTextScreen(p, kSavedScreen);
  DrawHelpWindow(p, window, true);
  DrawHelpKeys(p);
  bool closed = false;
  RunHelpTopic(p, topic, window, true, closed);
  RestoreTextScreen(p, kSavedScreen);
}

}  // namespace chorvox
