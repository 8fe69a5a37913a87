// SPDX-License-Identifier: MIT
#pragma once
// The browser's device: the active screen drawn on the page's canvas, keys from the page's
// key events, tones through Web Audio and the browser's clock. The program's loops run
// unchanged: every wait and every so many polls hand control back to the browser (the
// build's Asyncify turns those calls into pauses of the program), so the page stays
// responsive and the canvas shows what the program drew.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/device.h"
#include "platform/poll_pacing.h"
#include "platform/render.h"
#include "platform/shown_screen.h"

namespace chorvox {

// `image` as opaque RGBA, the way the page's canvas takes it.
void RgbaOf(const RgbImage& image, std::vector<uint8_t>& rgba);

class WebDevice : public Device {
 public:
  int ReadKey() override;
  bool KeyPressed() override;
  void Sound(int frequencyHz) override;
  void NoSound() override;
  void Delay(int delayMs) override;
  TimeOfDay GetTime() override;

  // Codes of a key the page received (called between the program's pauses).
  void PushCodes(const std::vector<uint8_t>& codes);
  size_t PendingCodes() const { return keys_.size(); }
  // Draws the screen as it stands (when the program has ended).
  void ShowNow() { ShowFrame(true); }

 private:
  void ShowFrame(bool now);
  void Service();
  void Pause(int ms, bool untilKey);

  std::deque<uint8_t> keys_;
  int64_t lastPauseUs_ = 0;
  int64_t lastFrameUs_ = INT64_MIN / 2;
  // What the canvas shows now, to skip frames that would change nothing.
  ShownScreen shown_;
  RgbImage image_;
  std::vector<uint8_t> rgba_;
  PollPacing pacing_;
};

}  // namespace chorvox
