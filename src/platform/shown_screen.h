// SPDX-License-Identifier: MIT
#pragma once
// What the real-time device shows now: the active screen as it was last drawn and the blink
// phase it was drawn in, so that frames that would change nothing are skipped; and its
// blink clock.
#include <cstdint>
#include <vector>

namespace chorvox {

class TextPage;
class Surface;

// Blinking cells and pixels change phase every half period.
constexpr int64_t kBlinkHalfPeriodUs = 250000;
// The blink phase at `nowUs` (microseconds of the device's clock): true in the "on" half.
bool BlinkOn(int64_t nowUs);
// Microseconds from `nowUs` until the blink phase changes next.
int64_t UntilBlinkChange(int64_t nowUs);

class ShownScreen {
 public:
  // Whether drawing the active screen (the graphics screen while it is open, else the text
  // page) in blink phase `blinkOn` would show what is shown already.
  bool Same(const TextPage& text, const Surface& graphics, bool blinkOn) const;
  // Notes the active screen as drawn in blink phase `blinkOn`.
  void Record(const TextPage& text, const Surface& graphics, bool blinkOn);
  // Whether what is shown has blinking cells or pixels (false while nothing is).
  bool Blinks() const { return hasBlink_; }

 private:
  bool valid_ = false;
  bool graphics_ = false;
  bool blinkOn_ = false;
  bool hasBlink_ = false;
  std::vector<uint8_t> screen_;  // the graphics pixels or the text page, as drawn
};

}  // namespace chorvox
