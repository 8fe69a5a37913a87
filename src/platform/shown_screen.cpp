// SPDX-License-Identifier: MIT
#include "platform/shown_screen.h"

#include <algorithm>

#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {

// Derives the blink phase from the clock and remembers the last drawn screen, so a caller can skip
// a redraw that would change nothing. The caller asks Same first and calls Record after drawing,
// with the same phase for both.
bool BlinkOn(int64_t nowUs) {
  return (nowUs / kBlinkHalfPeriodUs) % 2 == 0;
}

int64_t UntilBlinkChange(int64_t nowUs) {
  // At 600000 this gives 150000; exactly on a change it gives a whole half period, not 0.
  return kBlinkHalfPeriodUs - nowUs % kBlinkHalfPeriodUs;
}

bool ShownScreen::Same(const TextPage& text, const Surface& graphics, bool blinkOn) const {
  const bool isGraphics = graphics.IsOpen();
  // A new phase matters only if the recorded screen blinks; newly blinking content already differs
  // in its bytes.
  if (!valid_ || isGraphics != graphics_ || (blinkOn != blinkOn_ && hasBlink_)) return false;
  const uint8_t* screen = isGraphics ? graphics.Pixels().data() : text.Page().data();
  const size_t bytes = isGraphics ? graphics.Pixels().size() : text.Page().size();
  return screen_.size() == bytes && std::equal(screen, screen + bytes, screen_.begin());
}

void ShownScreen::Record(const TextPage& text, const Surface& graphics, bool blinkOn) {
  const bool isGraphics = graphics.IsOpen();
  if (isGraphics) {
    screen_.assign(graphics.Pixels().begin(), graphics.Pixels().end());
    hasBlink_ = std::any_of(screen_.begin(), screen_.end(),
                            [](uint8_t v) { return (v & Surface::kBlinkBit) != 0; });
  } else {
    screen_.assign(text.Page().begin(), text.Page().end());
    // The attribute bytes of the cells: bit 7 blinks.
    hasBlink_ = false;
    for (int i = 1; i < TextPage::kColumns * TextPage::kRows * 2; i += 2) {
      if (screen_[static_cast<size_t>(i)] & 0x80) hasBlink_ = true;
    }
  }
  valid_ = true;
  graphics_ = isGraphics;
  blinkOn_ = blinkOn;
}

}  // namespace chorvox
