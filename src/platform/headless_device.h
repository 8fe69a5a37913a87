// SPDX-License-Identifier: MIT
#pragma once
// A device without a display: keys come from a script, time is virtual. Virtual time passes
// with Delay, with every poll of the clock or the keyboard (one millisecond each), while the
// program waits for a key that the script holds back with a wait, and up to the time a
// WaitUntil names (or the next key's, if that comes first).
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace chorvox {

// Thrown when the script is used up: at the program's next wait for a key, or after 60 s of
// virtual time in which the program only polled.
struct ScriptEnded {};

struct ScriptKey {
  int64_t waitUs = 0;          // virtual time that must pass before the key arrives
  std::vector<uint8_t> codes;  // 1 code, or 0 and a scan code; none: the script ends here
};

// Tokens separated by blanks: a single character is typed as it is (UTF-8, taken to code
// page 437; control characters are refused); named keys (any case) Enter Esc Tab Backspace
// Space Up Down Left Right Home End PgUp PgDn Insert Delete F1..F12 Ctrl+Left Ctrl+Right;
// "wait:SECONDS" delays the next key. A wait after the last key ends the script once that
// time has passed (or at the next wait for a key), instead of after the idle limit.
// Throws std::invalid_argument naming a token it does not know.
std::vector<ScriptKey> ParseKeyScript(std::string_view tokens);

// A change of one voice of the tone generator.
struct SoundEvent {
  int64_t timeUs = 0;
  int voice = 0;
  int frequencyHz = 0;  // 0 = silence
  bool operator==(const SoundEvent&) const = default;
};

class HeadlessDevice : public Device {
 public:
  explicit HeadlessDevice(std::vector<ScriptKey> script = {},
                          TimeOfDay start = TimeOfDay{12, 0, 0, 0});

  int ReadKey() override;
  bool KeyPressed() override;
  void Tone(int voice, int frequencyHz) override;
  void Delay(int delayMs) override;
  TimeOfDay GetTime() override;
  int64_t ClockUs() override;
  int64_t WaitUntil(int64_t clockUs) override;

  // Appends keys to the script (tests feed keys step by step).
  void AddKeys(std::string_view tokens);
  void AddKeys(std::vector<ScriptKey> keys);
  // No key left to deliver.
  bool ScriptUsedUp() const {
    return pendingScan_ < 0 && (script_.empty() || script_.front().codes.empty());
  }

  int64_t NowUs() const { return nowUs_; }
  // The recorded tones: every change of a voice, the latest kMaxSoundEvents at most (older
  // ones are dropped in halves).
  static constexpr size_t kMaxSoundEvents = size_t{1} << 20;
  const std::vector<SoundEvent>& Sounds() const { return sounds_; }
  void ClearSounds() { sounds_.clear(); }
  void SetRecordSounds(bool on) { recordSounds_ = on; }
  int CurrentFrequency(int voice = 0) const;
  // How long virtual time may pass with only polls once the script is used up.
  void SetIdleLimitUs(int64_t us) { idleLimitUs_ = us; }

 private:
  void Advance(int64_t us);
  void ArmNextKey();
  bool NextKeyReady() const;

  std::deque<ScriptKey> script_;
  int64_t nowUs_ = 0;
  int64_t startUs_ = 0;
  int64_t availableAtUs_ = 0;
  int64_t exhaustedSinceUs_ = -1;
  int64_t idleLimitUs_ = 60'000'000;
  int pendingScan_ = -1;
  std::array<int, kVoices> frequencyHz_{};
  bool recordSounds_ = true;
  std::vector<SoundEvent> sounds_;
};

}  // namespace chorvox
