// SPDX-License-Identifier: MIT
#pragma once
// The program's window on the outside world: keyboard, tone generator, delay and clock, and
// showing the current screen. Two implementations: the desktop window (SDL) and the headless
// device driven by a key script on a virtual clock.
#include <cstdint>

namespace chorvox {

class TextPage;
class Surface;

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// The system's local time of day, to the hundredth (a leap second counts as second 59).
TimeOfDay SystemTimeOfDay();

// Codes of the ordinary keys the program handles by name.
namespace key {
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}  // namespace key

// Scan codes of the extended keys the program uses (ReadKey gives 0, then the code).
namespace scan {
constexpr int kF1 = 59, kF5 = 63, kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
constexpr int kCtrlLeft = 115, kCtrlRight = 116, kPgUp = 73, kPgDn = 81;
constexpr int kHome = 71, kEnd = 79, kInsert = 82, kDelete = 83;
}  // namespace scan

class Device {
 public:
  virtual ~Device() = default;

  // Waits for one key: a character code 1..255, or 0 followed (on the next call) by the
  // scan code of an extended key. Never busy-waits.
  virtual int ReadKey() = 0;
  // True while a key (or the scan code of an extended key) waits; does not take it.
  virtual bool KeyPressed() = 0;
  virtual void Sound(int frequencyHz) = 0;
  virtual void NoSound() = 0;
  virtual void Delay(int delayMs) = 0;
  virtual TimeOfDay GetTime() = 0;

  // The screens the device shows: the graphics screen while it is open, else the text page.
  void Attach(const TextPage* text, const Surface* graphics) {
    text_ = text;
    graphics_ = graphics;
  }

 protected:
  const TextPage* text_ = nullptr;
  const Surface* graphics_ = nullptr;
};

}  // namespace chorvox
