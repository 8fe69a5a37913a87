// SPDX-License-Identifier: MIT
#pragma once
// Which screen the interactive program shows, told from the text page and the graphics
// surface alone, and a headless device that notes every screen at which the program reads
// or polls the keyboard. Shared by the key fuzzer and the reliability tests.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless_device.h"
#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox::probe {

enum class Screen {
  kUnknown,
  kMainMenu,
  kChorusingMenu,
  kBifurcationMenu,
  kOscillatorMenu,
  kAnimalTable,
  kPeriodicField,
  kRangeFields,
  kHelpViewer,
  kCouplingMapScreen,
  kPrcScreen,
  kSimulation1,
  kSimulation2,
  kSimulation3,
  kPhaseBifurcation,
  kCycleBifurcation,
  kOscillatorABifurcation,
  kOscillatorBBifurcation,
  kCursorCouplingMapView,
  kCursorPoincareView,
  kCount
};
constexpr int kScreenCount = static_cast<int>(Screen::kCount);

inline const char* ScreenName(Screen s) {
  static constexpr std::array<const char*, kScreenCount> names = {"unknown",
                                                                  "main menu",
                                                                  "Chorusing menu",
                                                                  "Bifurcation menu",
                                                                  "OSCILLATOR menu",
                                                                  "animal table",
                                                                  "periodic field",
                                                                  "range fields",
                                                                  "help viewer",
                                                                  "phase coupling map",
                                                                  "PRCs + Poincare",
                                                                  "simulation 1",
                                                                  "simulation 2",
                                                                  "simulation 3",
                                                                  "phase bifurcation",
                                                                  "cycle bifurcation",
                                                                  "oscillator A bifurcation",
                                                                  "oscillator B bifurcation",
                                                                  "cursor + coupling map view",
                                                                  "cursor + Poincare view"};
  return names[static_cast<size_t>(s)];
}

// The first cell (column, row) where the text starts, if it is on the page.
inline std::optional<std::pair<int, int>> FindText(const TextPage& t, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col + static_cast<int>(text.size()) - 1 <= 80; ++col) {
      bool match = true;
      for (size_t k = 0; k < text.size() && match; ++k) {
        match = t.CharAt(col + static_cast<int>(k), row) == static_cast<uint8_t>(text[k]);
      }
      if (match) return std::make_pair(col, row);
    }
  }
  return std::nullopt;
}

// A menu title drawn in its focused colour (black on light grey).
inline bool FocusedTitle(const TextPage& t, std::string_view title) {
  const auto at = FindText(t, title);
  return at && t.AttrAt(at->first, at->second) == 0x70;
}

// The selected entry (black background) of a menu whose entries start at firstRow, column 36.
inline int SelectedEntry(const TextPage& t, int firstRow, int count) {
  for (int k = 0; k < count; ++k) {
    if ((t.AttrAt(36, firstRow + k) >> 4) == 0) return k + 1;
  }
  return 0;
}

inline bool WhiteAt(const Surface& g, std::initializer_list<std::pair<int, int>> points) {
  for (const auto& [x, y] : points) {
    if (g.ScreenPixel(x, y) != 15) return false;
  }
  return true;
}

inline Screen ClassifyGraphics(const TextPage& t, const Surface& g) {
  // The text page keeps the sub-menu with the chosen entry selected under every analysis
  // screen except the simulation, which clears it.
  if (FindText(t, "CHORUSING")) {
    switch (SelectedEntry(t, 9, 6)) {
      case 1:
        return Screen::kCouplingMapScreen;
      case 2:
        return Screen::kPrcScreen;
      default:
        return Screen::kUnknown;
    }
  }
  if (FindText(t, "BIFURCATION")) {
    if (WhiteAt(g, {{400, 30}, {600, 230}, {400, 250}, {600, 450}})) {
      return Screen::kCursorPoincareView;
    }
    if (WhiteAt(g, {{370, 100}, {620, 100}, {370, 350}, {620, 350}})) {
      return Screen::kCursorCouplingMapView;
    }
    switch (SelectedEntry(t, 14, 5)) {
      case 1:
        return Screen::kPhaseBifurcation;
      case 2:
        return Screen::kCycleBifurcation;
      case 3:
        return Screen::kOscillatorABifurcation;
      case 4:
        return Screen::kOscillatorBBifurcation;
      default:
        return Screen::kUnknown;
    }
  }
  if (g.ScreenPixel(1, 1) != 7) return Screen::kUnknown;  // the key bar
  // The corners of the animal window.
  if (WhiteAt(g, {{150, 50}, {490, 50}, {150, 250}, {490, 250}})) return Screen::kSimulation1;
  if (WhiteAt(g, {{30, 90}, {260, 90}, {30, 310}, {260, 310}})) return Screen::kSimulation2;
  if (WhiteAt(g, {{210, 90}, {430, 90}, {210, 310}, {430, 310}})) return Screen::kSimulation3;
  return Screen::kUnknown;
}

inline Screen Classify(const TextPage& t, const Surface& g) {
  if (g.IsOpen()) return ClassifyGraphics(t, g);
  if (FindText(t, " HELP ") && FindText(t, "Close help")) return Screen::kHelpViewer;
  if (FindText(t, "Intens.") && FindText(t, "Discont")) return Screen::kAnimalTable;
  if (FindText(t, "Cycle length of system ")) return Screen::kPeriodicField;
  if (FindText(t, "Number of Steps (50-1000): ")) return Screen::kRangeFields;
  if (FocusedTitle(t, "OSCILLATOR A") || FocusedTitle(t, "OSCILLATOR B")) {
    return Screen::kOscillatorMenu;
  }
  if (FocusedTitle(t, "CHORUSING")) return Screen::kChorusingMenu;
  if (FocusedTitle(t, "BIFURCATION")) return Screen::kBifurcationMenu;
  if (FocusedTitle(t, "MAINMENU")) return Screen::kMainMenu;
  return Screen::kUnknown;
}

// Notes the screen at every key read, and at keyboard polls while the graphics screen is
// open (the simulation and the sweeps only poll).
class ProbingDevice : public HeadlessDevice {
 public:
  using HeadlessDevice::HeadlessDevice;

  int ReadKey() override {
    const Screen s = Note();
    if (keepTrail_ && (trail_.empty() || trail_.back() != s)) trail_.push_back(s);
    return HeadlessDevice::ReadKey();
  }
  bool KeyPressed() override {
    if (graphics_ && graphics_->IsOpen() && (++polls_ & 63) == 0) Note();
    return HeadlessDevice::KeyPressed();
  }

  // The screens at successive key reads, repeats dropped (kept when asked for).
  void KeepTrail(bool on) { keepTrail_ = on; }
  std::string Trail() const {
    std::string out;
    for (Screen s : trail_) out += std::string(out.empty() ? "" : " > ") + ScreenName(s);
    return out;
  }

  const std::array<bool, kScreenCount>& Reached() const { return reached_; }
  bool WasReached(Screen s) const { return reached_[static_cast<size_t>(s)]; }
  int ReachedCount() const {
    int n = 0;
    for (int s = 1; s < kScreenCount; ++s) n += reached_[static_cast<size_t>(s)];
    return n;
  }

 private:
  Screen Note() {
    const Screen s = text_ && graphics_ ? Classify(*text_, *graphics_) : Screen::kUnknown;
    reached_[static_cast<size_t>(s)] = true;
    return s;
  }
  std::array<bool, kScreenCount> reached_{};
  std::vector<Screen> trail_;
  bool keepTrail_ = false;
  uint64_t polls_ = 0;
};

}  // namespace chorvox::probe
