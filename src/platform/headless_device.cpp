// SPDX-License-Identifier: MIT
#include "platform/headless_device.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/outside_text.h"

namespace chorvox {
namespace {

// The virtual time one poll costs. Without it a loop that only polls would see the clock stand
// still and never reach the idle limit.
constexpr int64_t kPollUs = 1000;
constexpr int64_t kDayUs = 24LL * 3600 * 1'000'000;

}  // namespace

// Waits add up until a key takes them: "wait:1 wait:0.5 a" gives one entry with waitUs 1,500,000
// and the code of "a". The sum then starts again from 0.
std::vector<ScriptKey> ParseKeyScript(std::string_view tokens) {
  std::vector<ScriptKey> out;
  int64_t wait = 0;
  bool waitPending = false;
  size_t i = 0;
  while (i < tokens.size()) {
    while (i < tokens.size() &&
           (tokens[i] == ' ' || tokens[i] == '\n' || tokens[i] == '\t' || tokens[i] == '\r')) {
      ++i;
    }
    if (i >= tokens.size()) break;
    size_t j = i;
    while (j < tokens.size() && tokens[j] != ' ' && tokens[j] != '\n' && tokens[j] != '\t' &&
           tokens[j] != '\r') {
      ++j;
    }
    const std::string_view token = tokens.substr(i, j - i);
    i = j;
    if (token.rfind("wait:", 0) == 0) {
      double seconds = -1;
      if (!ParseRealNumber(token.substr(5), seconds) || seconds < 0 || seconds > 86400) {
        throw std::invalid_argument("bad wait in key script: " + EchoToken(token));
      }
      wait += static_cast<int64_t>(std::llround(seconds * 1e6));
      waitPending = true;
      continue;
    }
    // Names are tried before characters, so a token of several characters is either a known name
    // or refused below.
    const std::optional<NamedKey> named = KeyNamed(token);
    ScriptKey key;
    key.waitUs = wait;
    if (named) {
      key.codes = PcKeyCodes(named->key, named->mods);
    } else {
      std::string cp;
      if (!TryCp437(token, cp) || cp.size() != 1) {
        throw std::invalid_argument("unknown key in key script: " + EchoToken(token));
      }
      const auto code = static_cast<uint8_t>(cp[0]);
      // The glyphs of the control codes would type Esc, Enter and the like unseen.
      if (code < 32 || code == 127) {
        throw std::invalid_argument("unknown key in key script: " + EchoToken(token));
      }
      key.codes = {code};
    }
    out.push_back(std::move(key));
    wait = 0;
    waitPending = false;
  }
  // A wait with no key after it becomes an entry without codes, which the device takes as the end
  // of the script.
  if (waitPending) out.push_back(ScriptKey{wait, {}});
  return out;
}

HeadlessDevice::HeadlessDevice(std::vector<ScriptKey> script, TimeOfDay start) {
  // Microseconds since midnight: the default start 12:00:00.00 gives 43,200,000,000.
  startUs_ = ((start.hours * 60LL + start.minutes) * 60 + start.seconds) * 1'000'000LL +
             start.hundredths * 10'000LL;
  nowUs_ = 0;
  AddKeys(std::move(script));
}

void HeadlessDevice::AddKeys(std::string_view tokens) {
  AddKeys(ParseKeyScript(tokens));
}

void HeadlessDevice::AddKeys(std::vector<ScriptKey> keys) {
  // An end after a final wait gives way to the keys that now follow, after the same wait.
  if (!keys.empty() && !script_.empty() && script_.back().codes.empty()) {
    const int64_t endWaitUs = script_.back().waitUs;
    // When the end entry is at the front and no scan code is pending, availableAtUs_ already
    // includes its wait. Only the new key's own wait is then added: an end due at 3 s and a new
    // key with wait 0.5 s make that key due at 3.5 s.
    const bool armed = script_.size() == 1 && pendingScan_ < 0;
    script_.pop_back();
    if (armed) {
      // The wait counts from the key before it, as armed then.
      availableAtUs_ += keys.front().waitUs;
      for (auto& k : keys) script_.push_back(std::move(k));
      return;
    }
    // The end entry's wait has not begun to run yet, so it moves into the first new key and is
    // counted when that key is armed.
    keys.front().waitUs += endWaitUs;
  }
  const bool wasEmpty = script_.empty();
  for (auto& k : keys) script_.push_back(std::move(k));
  // Arm only if nothing was queued. The front key of a script that was not empty is already timed,
  // and arming it again would push it later.
  if (wasEmpty && !script_.empty()) {
    exhaustedSinceUs_ = -1;
    ArmNextKey();
  }
}

// The wait counts from the present moment, so this must run just when a key becomes the next one
// to deliver, after the last code of the key before it.
void HeadlessDevice::ArmNextKey() {
  if (!script_.empty()) availableAtUs_ = nowUs_ + script_.front().waitUs;
}

// The second code of an extended key is ready at once, whatever the time. An entry without codes
// is never a ready key.
bool HeadlessDevice::NextKeyReady() const {
  return pendingScan_ >= 0 ||
         (!script_.empty() && !script_.front().codes.empty() && nowUs_ >= availableAtUs_);
}

void HeadlessDevice::Advance(int64_t us) {
  nowUs_ += us;
  if (pendingScan_ < 0 && !script_.empty() && script_.front().codes.empty() &&
      nowUs_ >= availableAtUs_) {
    throw ScriptEnded{};
  }
  if (script_.empty() && pendingScan_ < 0) {
    // Idleness is dated from before this step, so the step itself counts: with the default limit,
    // a single Delay(60000) after the last key ends the script.
    if (exhaustedSinceUs_ < 0) exhaustedSinceUs_ = nowUs_ - us;
    if (nowUs_ - exhaustedSinceUs_ >= idleLimitUs_) throw ScriptEnded{};
  }
}

// An extended key takes two calls. For Up, with codes 0 and 72, the first call returns 0 and keeps
// 72 in pendingScan_; the second returns 72 and arms the next key.
int HeadlessDevice::ReadKey() {
  if (pendingScan_ >= 0) {
    const int code = pendingScan_;
    pendingScan_ = -1;
    ArmNextKey();
    return code;
  }
  // Asking for a key at the end of the script ends it at once, even if the final wait has time
  // left.
  if (script_.empty() || script_.front().codes.empty()) throw ScriptEnded{};
  // A blocking read: the clock jumps to the key's arrival and never moves back for a key that is
  // already due.
  if (nowUs_ < availableAtUs_) nowUs_ = availableAtUs_;
  ScriptKey key = std::move(script_.front());
  script_.pop_front();
  if (key.codes.size() > 1) {
    pendingScan_ = key.codes[1];
  } else {
    ArmNextKey();
  }
  return key.codes[0];
}

bool HeadlessDevice::KeyPressed() {
  Advance(kPollUs);
  return NextKeyReady();
}

int HeadlessDevice::CurrentFrequency(int voice) const {
  return voice >= 0 && voice < kVoices ? frequencyHz_[static_cast<size_t>(voice)] : 0;
}

void HeadlessDevice::Tone(int voice, int frequencyHz) {
  if (voice < 0 || voice >= kVoices) return;
  int& current = frequencyHz_[static_cast<size_t>(voice)];
  if (current == frequencyHz) return;  // the tone goes on as it was: no change to record
  current = frequencyHz;
  // The current frequency is kept up to date even while recording is off, so CurrentFrequency
  // stays right.
  if (!recordSounds_) return;
  // Dropping half at once makes the costly shift of the remaining events rare, where dropping one
  // at a time would shift them at each new tone.
  if (sounds_.size() >= kMaxSoundEvents) {
    sounds_.erase(sounds_.begin(),
                  sounds_.begin() + static_cast<std::ptrdiff_t>(kMaxSoundEvents / 2));
  }
  sounds_.push_back({nowUs_, voice, frequencyHz});
}

void HeadlessDevice::Delay(int delayMs) {
  Advance(static_cast<int64_t>(std::max(delayMs, 0)) * 1000);
}

int64_t HeadlessDevice::ClockUs() {
  Advance(kPollUs);
  return nowUs_;
}

int64_t HeadlessDevice::WaitUntil(int64_t clockUs) {
  if (NextKeyReady()) return nowUs_;
  int64_t until = clockUs;
  // The next key, or the end of the script after a final wait, comes first.
  if (pendingScan_ < 0 && !script_.empty()) until = std::min(until, availableAtUs_);
  // A time already past advances by 0, so the clock does not go back, but the end of the script is
  // still checked.
  Advance(std::max<int64_t>(until - nowUs_, 0));
  return nowUs_;
}

TimeOfDay HeadlessDevice::GetTime() {
  Advance(kPollUs);
  // The time of day wraps at midnight: a start at 23:59:59.50 plus one second reads 00:00:00.50.
  const int64_t t = (startUs_ + nowUs_) % kDayUs;
  const int64_t hundredthsTotal = t / 10'000;
  TimeOfDay tod;
  tod.hundredths = static_cast<int>(hundredthsTotal % 100);
  tod.seconds = static_cast<int>((hundredthsTotal / 100) % 60);
  tod.minutes = static_cast<int>((hundredthsTotal / 6000) % 60);
  tod.hours = static_cast<int>(hundredthsTotal / 360000);
  return tod;
}

}  // namespace chorvox
