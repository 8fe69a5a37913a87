// SPDX-License-Identifier: MIT
// A playback experiment's calls and stimuli as the rows of the playback table.
#include "computations/playback_cycles.h"

#include <gtest/gtest.h>

namespace chorvox {
namespace {

TEST(PlaybackCycles, EachWholeCycleIsARowAnUnperturbedRowOrSkipped) {
  // Calls at 0, 1000, 1800, 3000, 4000; stimuli before the first call, at a call's own onset,
  // two in one cycle, one in the last cycle, and one after the last call.
  const std::vector<double> calls{0, 1000, 1800, 3000, 4000};
  const std::vector<double> stimuli{-5, 1000, 2000, 2500, 3600, 4100};
  const PlaybackCycles c = PlaybackCyclesOf(calls, stimuli);
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(c.rows[0].stimuli, 0);  // 0..1000: none
  EXPECT_DOUBLE_EQ(c.rows[0].endMs - c.rows[0].startMs, 1000);
  EXPECT_EQ(c.rows[1].stimuli, 1);  // 1000..1800: the stimulus at its opening call
  EXPECT_DOUBLE_EQ(c.rows[1].stimulusMs, 0);
  EXPECT_EQ(c.rows[2].stimuli, 1);  // 3000..4000
  EXPECT_DOUBLE_EQ(c.rows[2].stimulusMs, 600);
  ASSERT_EQ(c.skipped.size(), 1u);  // 1800..3000: two
  EXPECT_EQ(c.skipped[0].stimuli, 2);
  EXPECT_DOUBLE_EQ(c.skipped[0].startMs, 1800);
  EXPECT_EQ(c.stimuliOutside, 2);
  EXPECT_EQ(c.Perturbed(), 2);
  EXPECT_EQ(c.Unperturbed(), 1);

  EXPECT_TRUE(PlaybackCyclesOf({500}, {100, 600}).rows.empty());
  EXPECT_EQ(PlaybackCyclesOf({500}, {100, 600}).stimuliOutside, 2);
  EXPECT_EQ(PlaybackCyclesOf({}, {100}).stimuliOutside, 1);
}

TEST(PlaybackCycles, StimuliAfterTheFreeCycleAreSetAside) {
  PlaybackCycles c = PlaybackCyclesOf({0, 1900, 3600, 5100}, {1750, 1800 + 1700, 5000});
  SetAsideLateStimuli(c, 1740);
  ASSERT_EQ(c.late.size(), 1u);
  EXPECT_DOUBLE_EQ(c.late[0].stimulusMs, 1750);
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_DOUBLE_EQ(c.rows[0].stimulusMs, 1600);
  EXPECT_DOUBLE_EQ(c.rows[1].stimulusMs, 1400);
}

TEST(PlaybackCycles, DetectionsDuringTheLoudspeakerAreDropped) {
  const std::vector<TimeSpan> spans{{1000, 1100}, {2000, 2050}};
  EXPECT_EQ(OnsetsOutside({500, 996, 1000, 1050, 1100, 1101, 1990, 2049, 3000}, spans, 5),
            (std::vector<double>{500, 1101, 1990, 3000}));
  EXPECT_EQ(OnsetsOutside({5, 10}, {}, 5), (std::vector<double>{5, 10}));
}

}  // namespace
}  // namespace chorvox
