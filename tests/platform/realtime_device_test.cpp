// SPDX-License-Identifier: MIT
// The real-time device over a fake host on a fake clock: frames, keys during waits, the
// host's turns, blinking, tones and the end of the program.
#include "platform/realtime_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/errors.h"
#include "platform/platform.h"
#include "support/fake_host.h"

namespace chorvox {
namespace {

using testing::FakeHost;

constexpr int64_t kMs = 1000;

struct Rig {
  FakeHost host;
  RealTimeDevice device{host};
  Platform p{device};
  Rig() { p.gfx.Open(); }
  // Something new on the graphics screen.
  void Draw() {
    ++drawn;
    p.gfx.PutPixel(static_cast<int>(drawn % 640), 10, static_cast<int>(1 + drawn % 15));
  }
  long drawn = 0;
};

// The longest time between two frames from `fromUs` on.
int64_t LongestGap(const FakeHost& host, int64_t fromUs) {
  int64_t last = fromUs, longest = 0;
  for (int64_t t : host.presentedAtUs) {
    if (t < fromUs) continue;
    longest = std::max(longest, t - last);
    last = t;
  }
  return longest;
}

TEST(RealTimeDevice, DrawingLoopsShowAboutSixtyFramesASecondWhateverTheyCall) {
  struct Case {
    const char* loop;
    std::function<void(Rig&)> pass;  // one pass: draw, then the device call(s) of the loop
  };
  const Case cases[] = {
      // Only reading the clock: the simulation of old between its steps.
      {"clock reads", [](Rig& r) { r.Draw(), r.device.ClockUs(); }},
      // Waiting for each step's time: the simulation now.
      {"waits for 10 ms steps",
       [](Rig& r) { r.Draw(), r.device.WaitUntil(r.host.nowUs + 10 * kMs); }},
      {"keyboard polls with work between them",
       [](Rig& r) { r.Draw(), r.host.nowUs += 200, r.device.KeyPressed(); }},
      {"short delays", [](Rig& r) { r.Draw(), r.device.Delay(3); }},
  };
  for (const Case& c : cases) {
    Rig r;
    r.device.ClockUs();
    const int64_t start = r.host.nowUs;
    while (r.host.nowUs < start + 1000 * kMs) c.pass(r);
    const int frames = r.host.PresentsSince(start);
    EXPECT_GE(frames, 55) << c.loop;
    EXPECT_LE(frames, 61) << c.loop;
    EXPECT_LE(LongestGap(r.host, start), 25 * kMs) << c.loop;
  }
}

TEST(RealTimeDevice, AScreenThatDoesNotChangeIsShownOnce) {
  Rig r;
  r.Draw();
  const int64_t start = r.host.nowUs;
  while (r.host.nowUs < start + 500 * kMs) r.device.WaitUntil(r.host.nowUs + 5 * kMs);
  EXPECT_EQ(r.host.PresentsSince(0), 1);
  r.device.ShowNow();  // nothing new: no frame, whatever the rate
  EXPECT_EQ(r.host.PresentsSince(0), 1);
  r.Draw();
  r.device.ShowNow();
  EXPECT_EQ(r.host.PresentsSince(0), 2);
}

TEST(RealTimeDevice, KeysAreReadDuringEveryWait) {
  struct Case {
    const char* wait;
    std::function<void(RealTimeDevice&)> call;
    int64_t endsAtUs;  // when the call returns, about
    int next;          // the key read after it
  };
  const Case cases[] = {
      // A delay keeps its length; the key waits afterwards.
      {"Delay", [](RealTimeDevice& d) { d.Delay(100); }, 100 * kMs, 'k'},
      // Waiting for a step's time ends when a key comes.
      {"WaitUntil", [](RealTimeDevice& d) { d.WaitUntil(1000 * kMs); }, 50 * kMs, 'k'},
      {"ReadKey", [](RealTimeDevice& d) { EXPECT_EQ(d.ReadKey(), 'k'); }, 50 * kMs, 'x'},
  };
  for (const Case& c : cases) {
    Rig r;
    r.host.keys = {{50 * kMs, {'k'}}, {50 * kMs, {'x'}}};
    c.call(r.device);
    EXPECT_GE(r.host.nowUs, c.endsAtUs) << c.wait;
    EXPECT_LT(r.host.nowUs, c.endsAtUs + 2 * kMs) << c.wait;
    EXPECT_TRUE(r.device.KeyPressed()) << c.wait;
    EXPECT_EQ(r.device.ReadKey(), c.next) << c.wait;
  }
}

TEST(RealTimeDevice, AfterAFreezeTheWaitEndsAtOnceAndTheKeyWaits) {
  Rig r;
  r.host.freezeAtUs = 20 * kMs;
  r.host.freezeForUs = 60'000 * kMs;
  r.host.keys = {{20 * kMs, {27}}};  // pressed while the process stood still
  const int64_t returned = r.device.WaitUntil(30 * kMs);
  EXPECT_GE(returned, 60'020 * kMs);
  EXPECT_LT(returned, 60'021 * kMs);
  EXPECT_TRUE(r.device.KeyPressed());
  EXPECT_EQ(r.device.ReadKey(), 27);
}

TEST(RealTimeDevice, BusyCodeGivesTheHostATurnAboutEverySixteenMilliseconds) {
  Rig r;
  while (r.host.nowUs < 1000 * kMs) {
    r.host.nowUs += 100;  // a sweep column's work
    r.device.KeyPressed();
  }
  ASSERT_GE(r.host.waitedAtUs.size(), 55u);
  int64_t last = 0, longest = 0;
  for (int64_t t : r.host.waitedAtUs) longest = std::max(longest, t - last), last = t;
  EXPECT_LE(longest, RealTimeDevice::kHostTurnUs + 200);
  EXPECT_LT(r.host.restedUs, 2 * kMs);  // turns, not rests
}

TEST(RealTimeDevice, APollOnlyLoopRestsAndALoopWithWorkDoesNot) {
  for (const int64_t workUs : {int64_t{0}, int64_t{50}}) {
    Rig r;
    r.host.tickUs = 1;
    while (r.host.nowUs < 500 * kMs) {
      r.host.nowUs += workUs;
      r.device.KeyPressed();
    }
    if (workUs == 0) {
      EXPECT_GT(r.host.restedUs, 300 * kMs);
    } else {
      EXPECT_LT(r.host.restedUs, 5 * kMs);
    }
  }
}

TEST(RealTimeDevice, AWaitForAKeyShowsBlinkingEveryHalfPeriod) {
  Rig r;
  r.p.gfx.PutPixel(5, 5, 14 | Surface::kBlinkBit);
  r.host.keys = {{1000 * kMs, {'q'}}};
  EXPECT_EQ(r.device.ReadKey(), 'q');
  // On, off, on and off: a frame at the start and at every change of phase until the key.
  EXPECT_EQ(r.host.PresentsSince(0), 4);
  EXPECT_GT(r.host.restedForKeyUs, 900 * kMs);
}

TEST(RealTimeDevice, TheTextPageIsRenderedAtTheHostsScale) {
  Rig r;
  r.p.gfx.Close();
  r.p.text.SetTextMode(3);
  r.p.text.Write("x");
  RgbImage seen;
  RealTimeDevice::SetFrameObserverForTesting([&](const RgbImage& image, bool) { seen = image; });
  r.host.textScale = 2;
  r.device.ShowNow();
  EXPECT_EQ(seen.width, 1280);
  EXPECT_EQ(seen.height, 800);
  r.host.textScale = 3;  // the window grew: the same page again at the new scale
  r.device.Delay(40);
  EXPECT_EQ(seen.width, 1920);
  EXPECT_EQ(r.host.PresentsSince(0), 2);
  EXPECT_FALSE(r.host.presentedGraphics.back());
  RealTimeDevice::SetFrameObserverForTesting(nullptr);
}

TEST(RealTimeDevice, TonesGoToTheirVoicesAndNoSoundSilencesBoth) {
  Rig r;
  r.device.Tone(0, 3000);
  r.device.Tone(1, 25000);
  r.device.Tone(2, 440);  // no such voice
  r.device.Sound(1000);
  r.device.NoSound();
  std::vector<std::pair<int, int>> got;
  for (const auto& t : r.host.tones) got.push_back({t.voice, t.frequencyHz});
  const std::vector<std::pair<int, int>> expected = {
      {0, 3000}, {1, 20000}, {0, 1000}, {0, 0}, {1, 0}};
  EXPECT_EQ(got, expected);
}

TEST(RealTimeDevice, AClosedHostEndsTheProgramLikeQuitFromEveryCall) {
  const std::function<void(RealTimeDevice&)> calls[] = {
      [](RealTimeDevice& d) { d.ReadKey(); },
      [](RealTimeDevice& d) { d.Delay(100); },
      [](RealTimeDevice& d) { d.WaitUntil(100 * kMs); },
      [](RealTimeDevice& d) {
        for (;;) d.KeyPressed();
      },
      [](RealTimeDevice& d) {
        for (;;) d.ClockUs();
      },
  };
  for (const auto& call : calls) {
    Rig r;
    r.host.closeAtUs = 30 * kMs;
    try {
      call(r.device);
      ADD_FAILURE() << "no ProgramExit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
      EXPECT_LT(r.host.nowUs, 32 * kMs);
    }
  }
}

}  // namespace
}  // namespace chorvox
