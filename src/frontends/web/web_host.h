// SPDX-License-Identifier: MIT
#pragma once
// The page as a real-time host: frames drawn on the page's canvas, keys from the page's key
// events, two voices through Web Audio and the browser's clock. The program's loops run
// unchanged: every rest hands control back to the browser (the build's Asyncify turns it
// into a pause of the program that the page resumes), so the page stays responsive.
#include <cstdint>
#include <vector>

#include "platform/realtime_device.h"
#include "platform/render.h"

namespace chorvox {

// `image` as opaque RGBA, the way the page's canvas takes it.
void RgbaOf(const RgbImage& image, std::vector<uint8_t>& rgba);

class WebHost : public RealTimeHost {
 public:
  int64_t NowUs() override;
  void Pump(std::vector<uint8_t>& codes) override;
  void Wait(int64_t us, bool forKey) override;
  void Present(const RgbImage& image, bool graphics) override;
  void Tone(int voice, int frequencyHz) override;
  bool Closed() override { return false; }
  void SoundSwitched(bool on) override;

  // Codes of a key the page received (called between the program's pauses).
  void PushCodes(const std::vector<uint8_t>& codes);
  size_t PendingCodes() const { return keys_.size(); }

 private:
  std::vector<uint8_t> keys_;
  std::vector<uint8_t> rgba_;
};

}  // namespace chorvox
