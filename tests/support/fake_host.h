// SPDX-License-Identifier: MIT
#pragma once
// A host for the real-time device on a fake clock: every reading of the clock moves it on a
// little, as real work would; rests move it on by what they rest; keys arrive at given times;
// the host can freeze once (a background tab, a suspended laptop) and be closed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime_device.h"

namespace chorvox::testing {

class FakeHost : public RealTimeHost {
 public:
  struct TimedCodes {
    int64_t atUs;
    std::vector<uint8_t> codes;
  };
  struct ToneChange {
    int64_t atUs;
    int voice, frequencyHz;
    bool operator==(const ToneChange&) const = default;
  };

  int64_t nowUs = 0;
  int64_t tickUs = 2;            // what one reading of the clock costs
  std::vector<TimedCodes> keys;  // in time order; each arrives at the first pump from atUs on
  int64_t freezeAtUs = -1, freezeForUs = 0;
  int64_t closeAtUs = -1;
  int textScale = 1;

  std::vector<int64_t> presentedAtUs;
  std::vector<bool> presentedGraphics;
  std::vector<ToneChange> tones;
  std::vector<bool> soundSwitches;
  std::vector<std::string> fatalErrors;
  int64_t restedUs = 0, restedForKeyUs = 0;
  std::vector<int64_t> waitedAtUs;  // when each rest began

  int64_t NowUs() override {
    Move(tickUs);
    return nowUs;
  }
  void Pump(std::vector<uint8_t>& codes) override {
    while (!keys.empty() && keys.front().atUs <= nowUs) {
      codes.insert(codes.end(), keys.front().codes.begin(), keys.front().codes.end());
      keys.erase(keys.begin());
    }
  }
  // Input ends a rest early: the rest lasts until the next key arrives, or the host is
  // closed, if that comes first.
  void Wait(int64_t us, bool forKey) override {
    waitedAtUs.push_back(nowUs);
    int64_t until = nowUs + us;
    if (!keys.empty()) until = std::min(until, std::max(keys.front().atUs, nowUs));
    if (closeAtUs >= 0) until = std::min(until, std::max(closeAtUs, nowUs));
    (forKey ? restedForKeyUs : restedUs) += until - nowUs;
    Move(until - nowUs);
  }
  void Present(const RgbImage&, bool graphics) override {
    presentedAtUs.push_back(nowUs);
    presentedGraphics.push_back(graphics);
  }
  int TextScale() override { return textScale; }
  void Tone(int voice, int frequencyHz) override { tones.push_back({nowUs, voice, frequencyHz}); }
  bool Closed() override { return closeAtUs >= 0 && nowUs >= closeAtUs; }
  void SoundSwitched(bool on) override { soundSwitches.push_back(on); }
  void ShowFatalError(const std::string& line) override { fatalErrors.push_back(line); }

  // Presents from `fromUs` on.
  int PresentsSince(int64_t fromUs) const {
    return static_cast<int>(std::count_if(presentedAtUs.begin(), presentedAtUs.end(),
                                          [&](int64_t t) { return t >= fromUs; }));
  }

 private:
  void Move(int64_t us) {
    nowUs += us;
    if (freezeAtUs >= 0 && nowUs >= freezeAtUs) {
      nowUs += freezeForUs;  // the process stood still; the clock did not
      freezeAtUs = -1;
    }
  }
};

}  // namespace chorvox::testing
