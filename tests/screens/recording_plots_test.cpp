// SPDX-License-Identifier: MIT
// The pictures of a call detection and of a compared duet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "screens/calls_plot.h"
#include "screens/compare_plot.h"

namespace chorvox {
namespace {

constexpr int kYellow = 14, kLightCyan = 11, kLightRed = 12, kLightGreen = 10, kWhite = 15;

class RecordingPlots : public ::testing::Test {
 protected:
  RecordingPlots() : device_(std::make_unique<HeadlessDevice>()), p_(*device_) {}
  int Count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += p_.gfx.ScreenPixel(x, y) == colour;
    }
    return n;
  }
  std::unique_ptr<HeadlessDevice> device_;
  Platform p_;
};

// One channel over 0..10 s: silence at -100 dB with a call at 2..3 s at -15 dB.
CallsPlotData OneChannel() {
  CallsPlotData data;
  data.title = "Calls of rec.wav";
  data.fromMs = 0;
  data.toMs = 10000;
  CallsPlotChannel c;
  c.channel = 1;
  c.thresholdDb = -40;
  c.columns.assign(kCallsPlotColumns, std::make_pair(-100.0, -99.0));
  const int from = kCallsPlotColumns * 2 / 10, to = kCallsPlotColumns * 3 / 10;
  for (int k = from; k < to; ++k) c.columns[static_cast<size_t>(k)] = std::make_pair(-20.0, -15.0);
  for (int k = 500; k < kCallsPlotColumns; ++k) c.columns[static_cast<size_t>(k)] = std::nullopt;
  c.calls.push_back({2000, 3000, -15});
  data.channels.push_back(c);
  return data;
}

TEST_F(RecordingPlots, TheEnvelopeTheThresholdAndTheCallsLieWhereTheirTimesAndLevelsAre) {
  DrawCallsPlotScreen(p_, OneChannel());
  const int callFrom = kCallsPlotLeft + kCallsPlotColumns * 2 / 10;
  const int callTo = kCallsPlotLeft + kCallsPlotColumns * 3 / 10;
  // The threshold: one dashed row across the panel.
  int thresholdRow = -1;
  for (int y = 41; y < 424; ++y) {
    if (Count(kCallsPlotLeft + 1, y, kCallsPlotLeft + kCallsPlotColumns - 1, y, kLightRed) > 200) {
      thresholdRow = y;
    }
  }
  ASSERT_GT(thresholdRow, 0);
  // The envelope: above the threshold in the call's columns, below it elsewhere, and nothing
  // where the trace has no value.
  EXPECT_GE(Count(callFrom + 2, 60, callFrom + 2, thresholdRow - 1, kYellow), 3);
  EXPECT_EQ(Count(callFrom + 2, thresholdRow + 1, callFrom + 2, 423, kYellow), 0);
  EXPECT_EQ(Count(callFrom - 40, 60, callFrom - 40, thresholdRow - 1, kYellow), 0);
  EXPECT_GE(Count(callFrom - 40, thresholdRow + 1, callFrom - 40, 423, kYellow), 1);
  EXPECT_EQ(Count(kCallsPlotLeft + 510, 45, kCallsPlotLeft + 540, 420, kYellow), 0);
  // The call found: green only from its onset to its offset.
  EXPECT_GT(Count(callFrom, 400, callTo, 424, kLightGreen), 50);
  EXPECT_EQ(Count(kCallsPlotLeft, 400, callFrom - 2, 424, kLightGreen), 0);
  EXPECT_EQ(Count(callTo + 2, 400, kCallsPlotLeft + kCallsPlotColumns, 424, kLightGreen), 0);
  // The title at the top.
  EXPECT_GT(Count(0, 0, 639, 24, kWhite), 30);
}

TEST_F(RecordingPlots, EachChannelHasAPanelOfItsOwnColour) {
  CallsPlotData data = OneChannel();
  data.channels.push_back(data.channels.front());
  data.channels.back().channel = 2;
  DrawCallsPlotScreen(p_, data);
  // Channel 1 above in A's yellow, channel 2 below in B's light cyan.
  EXPECT_GT(Count(0, 40, 639, 226, kYellow), 100);
  EXPECT_EQ(Count(0, 240, 639, 424, kYellow), 0);
  EXPECT_GT(Count(0, 240, 639, 424, kLightCyan), 100);
}

TEST_F(RecordingPlots, TheComparisonShowsBothHistogramsAndTheVerdict) {
  ComparePlotData data;
  data.title = "Duet of duet.wav and the model";
  PhaseSummary recording = SummarisePhases({0.26, 0.26, 0.27, 0.26}, 20);
  PhaseSummary model = SummarisePhases({0.61, 0.61}, 20);
  data.panels[0] = {"B's calls in A's cycle", recording, model};
  data.panels[1] = {"A's calls in B's cycle", model, recording};
  data.verdict =
      Cp437("the model predicts locking at \u03A6 0.61; the recording locks at \u03A6 0.26");
  DrawComparePlotScreen(p_, data);
  // Left panel (60..300 wide 240): the recording's bar over phase 0.25..0.30, the model's
  // outline over 0.60..0.65; the right panel the other way round.
  const auto x = [](int left, double phase) { return left + static_cast<int>(phase * 240); };
  EXPECT_GT(Count(x(60, 0.255), 80, x(60, 0.295), 355, kLightCyan), 500);
  EXPECT_EQ(Count(x(60, 0.66), 80, x(60, 0.99), 355, kLightCyan), 0);
  EXPECT_GT(Count(x(60, 0.60), 70, x(60, 0.65), 360, kYellow), 20);
  EXPECT_GT(Count(x(370, 0.605), 80, x(370, 0.645), 355, kLightCyan), 500);
  EXPECT_GT(Count(x(370, 0.25), 70, x(370, 0.30), 360, kYellow), 20);
  // The verdict under the panels.
  EXPECT_GT(Count(0, 436, 639, 454, kWhite), 100);
}

}  // namespace
}  // namespace chorvox
