// SPDX-License-Identifier: MIT
#pragma once
// The program's window on the outside world: keyboard, tone generator, delay and clocks, and
// showing the current screen. Two implementations: the real-time device that every
// interactive front end hosts (the desktop window, the page) and the headless device driven by
// a key script on a virtual clock.
#include <cstdint>
#include <string>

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
  // The tone generator's voices: one per animal (0 = A, 1 = B), so that both can sound at
  // once. The program's other sounds (the beep) use voice 0.
  static constexpr int kVoices = 2;

  virtual ~Device() = default;

  // Waits for one key: a character code 1..255, or 0 followed (on the next call) by the
  // scan code of an extended key. Never busy-waits.
  virtual int ReadKey() = 0;
  // True while a key (or the scan code of an extended key) waits; does not take it.
  virtual bool KeyPressed() = 0;
  // Sets `voice` (0..kVoices - 1) to a square wave of `frequencyHz`; 0 silences it.
  virtual void Tone(int voice, int frequencyHz) = 0;
  // A tone on voice 0.
  void Sound(int frequencyHz) { Tone(0, frequencyHz); }
  // Every voice silent at once: the speaker switched off.
  virtual void NoSound() {
    for (int voice = 0; voice < kVoices; ++voice) Tone(voice, 0);
  }
  virtual void Delay(int delayMs) = 0;
  virtual TimeOfDay GetTime() = 0;
  // A monotonic clock in microseconds, for pacing: it never jumps with the time of day.
  virtual int64_t ClockUs() = 0;
  // Rests until ClockUs reaches `clockUs` or a key waits, whichever comes first (at once
  // when either holds already); returns ClockUs then.
  virtual int64_t WaitUntil(int64_t clockUs) = 0;
  // The simulation's own sound switch, for a front end that shows it (default: none does).
  virtual void SoundSwitched(bool /*on*/) {}
  // The line that ends the program after a failed file operation, for a front end whose user
  // may have no terminal to read it on (it is on standard error already).
  virtual void ShowFatalError(const std::string& /*line*/) {}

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
