// SPDX-License-Identifier: MIT
#pragma once
// The picture of a call detection: for each channel the envelope's levels over a span of the
// recording, the threshold, and the calls found, on one graphics screen.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "computations/call_detection.h"
#include "platform/platform.h"

namespace chorvox {

struct CallsPlotChannel {
  int channel = 0;
  double thresholdDb = 0;
  // The lowest and loudest envelope level in each of the plot's columns, left to right.
  std::vector<std::optional<std::pair<double, double>>> columns;
  std::vector<DetectedCall> calls;
};

struct CallsPlotData {
  std::string title;  // code page 437
  double fromMs = 0, toMs = 0;
  std::vector<CallsPlotChannel> channels;  // at most kMostPlotChannels
};

inline constexpr int kMostPlotChannels = 4;
// Where the envelope's span lies across the screen: one column a pixel.
inline constexpr int kCallsPlotLeft = 64;
inline constexpr int kCallsPlotColumns = 552;

// Opens the graphics screen and draws the whole picture.
void DrawCallsPlotScreen(Platform& p, const CallsPlotData& data);

}  // namespace chorvox
