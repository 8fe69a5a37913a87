#include "platform/headless_device.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/cp437.h"

namespace chorvox {
namespace {

constexpr int64_t kPollUs = 1000;
constexpr int64_t kDayUs = 24LL * 3600 * 1'000'000;

struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) <
             std::tolower(static_cast<unsigned char>(y));
    });
  }
};

const std::map<std::string, std::vector<uint8_t>, CaseInsensitiveLess>& NamedKeys() {
  static const std::map<std::string, std::vector<uint8_t>, CaseInsensitiveLess> keys = {
      {"Enter", {13}},         {"Esc", {27}},       {"Tab", {9}},        {"Backspace", {8}},
      {"Space", {32}},         {"Up", {0, 72}},     {"Down", {0, 80}},   {"Left", {0, 75}},
      {"Right", {0, 77}},      {"Home", {0, 71}},   {"End", {0, 79}},    {"PgUp", {0, 73}},
      {"PgDn", {0, 81}},       {"Insert", {0, 82}}, {"Delete", {0, 83}}, {"F1", {0, 59}},
      {"F2", {0, 60}},         {"F3", {0, 61}},     {"F4", {0, 62}},     {"F5", {0, 63}},
      {"F6", {0, 64}},         {"F7", {0, 65}},     {"F8", {0, 66}},     {"F9", {0, 67}},
      {"F10", {0, 68}},        {"F11", {0, 133}},   {"F12", {0, 134}},   {"Ctrl+Left", {0, 115}},
      {"Ctrl+Right", {0, 116}}};
  return keys;
}

}  // namespace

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
      const std::string number(token.substr(5));
      size_t used = 0;
      double seconds = -1;
      try {
        seconds = std::stod(number, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != number.size() || number.empty() || !std::isfinite(seconds) || seconds < 0 ||
          seconds > 86400) {
        throw std::invalid_argument("bad wait in key script: " + std::string(token));
      }
      wait += static_cast<int64_t>(std::llround(seconds * 1e6));
      waitPending = true;
      continue;
    }
    const auto named = NamedKeys().find(token);
    ScriptKey key;
    key.waitUs = wait;
    if (named != NamedKeys().end()) {
      key.codes = named->second;
    } else {
      std::string cp;
      if (!TryCp437(token, cp) || cp.size() != 1) {
        throw std::invalid_argument("unknown key in key script: " + std::string(token));
      }
      const auto code = static_cast<uint8_t>(cp[0]);
      // The glyphs of the control codes would type Esc, Enter and the like unseen.
      if (code < 32 || code == 127) {
        throw std::invalid_argument("unknown key in key script: " + std::string(token));
      }
      key.codes = {code};
    }
    out.push_back(std::move(key));
    wait = 0;
    waitPending = false;
  }
  if (waitPending) out.push_back(ScriptKey{wait, {}});
  return out;
}

HeadlessDevice::HeadlessDevice(std::vector<ScriptKey> script, TimeOfDay start) {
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
    const bool armed = script_.size() == 1 && pendingScan_ < 0;
    script_.pop_back();
    if (armed) {
      // The wait counts from the key before it, as armed then.
      availableAtUs_ += keys.front().waitUs;
      for (auto& k : keys) script_.push_back(std::move(k));
      return;
    }
    keys.front().waitUs += endWaitUs;
  }
  const bool wasEmpty = script_.empty();
  for (auto& k : keys) script_.push_back(std::move(k));
  if (wasEmpty && !script_.empty()) {
    exhaustedSinceUs_ = -1;
    ArmNextKey();
  }
}

void HeadlessDevice::ArmNextKey() {
  if (!script_.empty()) availableAtUs_ = nowUs_ + script_.front().waitUs;
}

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
    if (exhaustedSinceUs_ < 0) exhaustedSinceUs_ = nowUs_ - us;
    if (nowUs_ - exhaustedSinceUs_ >= idleLimitUs_) throw ScriptEnded{};
  }
}

int HeadlessDevice::ReadKey() {
  if (pendingScan_ >= 0) {
    const int code = pendingScan_;
    pendingScan_ = -1;
    ArmNextKey();
    return code;
  }
  if (script_.empty() || script_.front().codes.empty()) throw ScriptEnded{};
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

void HeadlessDevice::Sound(int frequencyHz) {
  frequencyHz_ = frequencyHz;
  if (recordSounds_) sounds_.push_back({nowUs_, frequencyHz});
}

void HeadlessDevice::NoSound() {
  frequencyHz_ = 0;
  if (recordSounds_) sounds_.push_back({nowUs_, 0});
}

void HeadlessDevice::Delay(int delayMs) {
  Advance(static_cast<int64_t>(std::max(delayMs, 0)) * 1000);
}

TimeOfDay HeadlessDevice::GetTime() {
  Advance(kPollUs);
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
