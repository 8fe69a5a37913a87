// SPDX-License-Identifier: MIT
#pragma once
// The one device of every interactive front end: pacing, event pumping, frames, blinking and
// the end of the program, over a small host interface that each front end implements (the
// desktop window, the page). The host only translates: events in, images and tones out.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/poll_pacing.h"
#include "platform/render.h"
#include "platform/shown_screen.h"

namespace chorvox {

class RealTimeHost {
 public:
  virtual ~RealTimeHost() = default;
  // The host's monotonic clock in microseconds.
  virtual int64_t NowUs() = 0;
  // Handles what happened since the last call; the codes of the keys pressed (a character
  // code, or 0 and the scan code of an extended key) are appended to `codes`.
  virtual void Pump(std::vector<uint8_t>& codes) = 0;
  // Rests for up to `us` microseconds (0: only lets the host's own work run), less when
  // input arrives; never much longer. `forKey`: the program has nothing to do until a key.
  virtual void Wait(int64_t us, bool forKey) = 0;
  // Shows an image of the active screen: graphics at 640 x 480, or the text page at
  // 640 x 400 times TextScale().
  virtual void Present(const RgbImage& image, bool graphics) = 0;
  // The whole factor the text page is best rendered at (the window stretches it to 4:3).
  virtual int TextScale() { return 1; }
  // Sets `voice` to a square wave of `frequencyHz` (0: silent).
  virtual void Tone(int voice, int frequencyHz) = 0;
  // The user closed the program's window or page: the program ends like Quit.
  virtual bool Closed() = 0;
  // The simulation's sound switch, for a host that shows it.
  virtual void SoundSwitched(bool /*on*/) {}
  // The line that ends the program, for a host that can show it (a message box).
  virtual void ShowFatalError(const std::string& /*line*/) {}
};

class RealTimeDevice : public Device {
 public:
  explicit RealTimeDevice(RealTimeHost& host) : host_(host) {}

  // Every one of these keeps the host responsive; once the host is closed they throw
  // ProgramExit{0}.
  int ReadKey() override;
  bool KeyPressed() override;
  void Tone(int voice, int frequencyHz) override;
  void Delay(int delayMs) override;
  TimeOfDay GetTime() override;
  int64_t ClockUs() override;
  int64_t WaitUntil(int64_t clockUs) override;
  void SoundSwitched(bool on) override { host_.SoundSwitched(on); }
  void ShowFatalError(const std::string& line) override { host_.ShowFatalError(line); }

  // Shows the active screen as it stands, whatever the frame rate (when the program ends).
  void ShowNow();
  // Codes received and not yet read.
  size_t PendingCodes() const { return keys_.size(); }

  // Test hook: called after every frame presented, with the image and whether it was the
  // graphics screen. Applies to every device.
  using FrameObserver = std::function<void(const RgbImage& image, bool graphics)>;
  static void SetFrameObserverForTesting(FrameObserver observer);

  static constexpr int64_t kFrameIntervalUs = 16667;  // at most 60 frames a second
  static constexpr int64_t kPumpIntervalUs = 1000;    // events are fetched at most this often
  static constexpr int64_t kHostTurnUs = 16000;       // busy code gives the host a turn this often
  static constexpr int64_t kFrameOverdueUs =
      100000;  // a frame this late is shown whatever it costs

 private:
  void Pump();
  void Service(int64_t nowUs, int64_t budgetUs);
  void Rest(int64_t us, bool forKey);
  int64_t ShowFrame(int64_t nowUs, int64_t budgetUs, bool anyTime = false);
  int64_t WaitFor(int64_t deadlineUs, bool untilKey);

  RealTimeHost& host_;
  std::deque<uint8_t> keys_;
  std::vector<uint8_t> received_;
  int64_t lastPumpUs_ = INT64_MIN / 2;
  int64_t lastRestUs_ = INT64_MIN / 2;
  int64_t lastFrameUs_ = INT64_MIN / 2;  // when the screens were last compared with the host's
  int64_t frameCostUs_ = 0;              // how long showing a frame takes, smoothed
  // What the host shows now (and at which text scale), to skip frames that change nothing.
  ShownScreen shown_;
  int shownScale_ = 0;
  RgbImage image_;
  PollPacing pacing_;
};

}  // namespace chorvox
