// SPDX-License-Identifier: MIT
#include "frontends/sdl/sdl_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/poll_pacing.h"
#include "platform/shown_screen.h"
#include "platform/surface.h"
#include "platform/text_page.h"
#include "png/png_file.h"

namespace chorvox {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int64_t kPumpIntervalUs = 1000;    // events are fetched at most once a millisecond
constexpr int64_t kFrameIntervalUs = 16667;  // at most 60 frames a second
constexpr int64_t kFrameOverdueUs = 100000;  // a frame this late is shown whatever it costs
constexpr int64_t kDelaysRecentUs = 100000;
constexpr int64_t kTitleNoticeUs = 3000000;
constexpr const char* kWindowTitle = "CHORVOX";

int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------
// The keyboard: SDL's keys as the PC keys of the shared table. Space, letters and digits
// arrive as text; F11 and F12 belong to the window.

struct SdlKeyName {
  SDL_Keycode sdl;
  PcKey key;
};

std::vector<SdlKeyName> BuildSdlKeys() {
  std::vector<SdlKeyName> t = {
      {SDLK_RETURN, PcKey::kEnter},
      {SDLK_KP_ENTER, PcKey::kKeypadEnter},
      {SDLK_ESCAPE, PcKey::kEsc},
      {SDLK_TAB, PcKey::kTab},
      {SDLK_BACKSPACE, PcKey::kBackspace},
      {SDLK_UP, PcKey::kUp},
      {SDLK_DOWN, PcKey::kDown},
      {SDLK_LEFT, PcKey::kLeft},
      {SDLK_RIGHT, PcKey::kRight},
      {SDLK_HOME, PcKey::kHome},
      {SDLK_END, PcKey::kEnd},
      {SDLK_PAGEUP, PcKey::kPgUp},
      {SDLK_PAGEDOWN, PcKey::kPgDn},
      {SDLK_INSERT, PcKey::kInsert},
      {SDLK_DELETE, PcKey::kDelete},
      {SDLK_KP_0, PcKey::kKeypad0},
      {SDLK_KP_1, PcKey::kKeypad1},
      {SDLK_KP_2, PcKey::kKeypad2},
      {SDLK_KP_3, PcKey::kKeypad3},
      {SDLK_KP_4, PcKey::kKeypad4},
      {SDLK_KP_5, PcKey::kKeypad5},
      {SDLK_KP_6, PcKey::kKeypad6},
      {SDLK_KP_7, PcKey::kKeypad7},
      {SDLK_KP_8, PcKey::kKeypad8},
      {SDLK_KP_9, PcKey::kKeypad9},
      {SDLK_KP_PERIOD, PcKey::kKeypadPeriod},
  };
  for (int i = 0; i < 10; ++i) t.push_back({SDLK_F1 + i, FunctionKey(1 + i)});
  for (int i = 0; i < 26; ++i) t.push_back({SDLK_a + i, LetterKey(static_cast<char>('a' + i))});
  return t;
}

std::optional<PcKey> PcKeyOf(SDL_Keycode key) {
  static const std::vector<SdlKeyName> table = BuildSdlKeys();
  for (const SdlKeyName& k : table) {
    if (k.sdl == key) return k.key;
  }
  return std::nullopt;
}

KeyMods ModsOf(uint16_t mod) {
  return KeyModsOf((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0);
}

// ---------------------------------------------------------------------------------------
// The tone generator: a square wave. Frequency changes carry the time they were made, and
// the audio callback applies them at the matching sample, a fixed latency later, so tones
// keep the lengths the program gives them.

class ToneGenerator {
 public:
  ~ToneGenerator() { Close(); }

  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInit_ = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &ToneGenerator::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
      Close();
      return false;
    }
    rate_ = have.freq > 0 ? have.freq : 44100;
    channels_ = have.channels > 0 ? have.channels : 1;
    bufferUs_ = std::max<int64_t>(1000, int64_t{have.samples} * 1'000'000 / rate_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
  }

  bool IsOpen() const { return device_ != 0; }

  void SetFrequency(int frequencyHz) {
    if (device_ == 0) return;
    const int hz = std::clamp(frequencyHz, 0, 20000);
    SDL_LockAudioDevice(device_);
    if (changes_.size() >= kMaxChanges) changes_.pop_front();
    changes_.push_back({NowUs(), hz});
    SDL_UnlockAudioDevice(device_);
  }

 private:
  struct Change {
    int64_t timeUs;
    int frequencyHz;
  };
  static constexpr size_t kMaxChanges = 4096;

  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<ToneGenerator*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                            len / static_cast<int>(sizeof(int16_t)));
  }

  void Fill(int16_t* out, int values) {
    const int frames = values / channels_;
    // The buffer being filled plays the program's time from `nextUs_` on; keep that a fixed
    // latency behind now so every change for it is already known.
    // The audio clock and ours drift apart and callbacks come with jitter: follow gently,
    // jumping only after a stall.
    const int64_t target = NowUs() - 2 * bufferUs_;
    const int64_t error = target - nextUs_;
    if (nextUs_ == 0 || error > 4 * bufferUs_ || error < -4 * bufferUs_) {
      nextUs_ = target;
    } else {
      nextUs_ += error / 8;
    }
    const double usPerFrame = 1e6 / rate_;
    for (int f = 0; f < frames; ++f) {
      const int64_t t = nextUs_ + static_cast<int64_t>(f * usPerFrame);
      while (!changes_.empty() && changes_.front().timeUs <= t) {
        frequencyHz_ = changes_.front().frequencyHz;
        changes_.pop_front();
      }
      int16_t v = 0;
      if (frequencyHz_ > 0) {
        phase_ += static_cast<double>(frequencyHz_) / rate_;
        phase_ -= std::floor(phase_);
        v = phase_ < 0.5 ? kAmplitude : -kAmplitude;
      }
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] = v;
    }
    for (int i = frames * channels_; i < values; ++i) out[i] = 0;
    nextUs_ += static_cast<int64_t>(frames * usPerFrame);
  }

  static constexpr int16_t kAmplitude = 6000;

  SDL_AudioDeviceID device_ = 0;
  bool audioInit_ = false;
  int rate_ = 44100;
  int channels_ = 1;
  int64_t bufferUs_ = 11610;
  // Owned by the audio thread (and guarded by the device lock where shared).
  std::deque<Change> changes_;
  int64_t nextUs_ = 0;
  int frequencyHz_ = 0;
  double phase_ = 0;
};

SdlDevice::FrameObserver& FrameObserverHook() {
  static SdlDevice::FrameObserver observer;
  return observer;
}

}  // namespace

// ---------------------------------------------------------------------------------------

ScreenPlacement PlaceScreen(int drawableWidth, int drawableHeight) {
  ScreenPlacement p;
  const int w = std::max(drawableWidth, 1);
  const int h = std::max(drawableHeight, 1);
  const int k = std::min(w / kScreenWidth, h / kScreenHeight);
  if (k >= 1) {
    p.scale = k;
    p.width = kScreenWidth * k;
    p.height = kScreenHeight * k;
  } else if (w * 3 <= h * 4) {  // narrower than 4:3
    p.width = w;
    p.height = std::max(1, w * 3 / 4);
  } else {
    p.height = h;
    p.width = std::max(1, h * 4 / 3);
  }
  p.x = (w - p.width) / 2;
  p.y = (h - p.height) / 2;
  return p;
}

WindowKey WindowKeyFor(int32_t sdlKey, uint16_t sdlMod) {
  if (sdlKey == SDLK_F11) return WindowKey::kToggleFullScreen;
  if ((sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER) && (sdlMod & KMOD_ALT)) {
    return WindowKey::kToggleFullScreen;
  }
  if (sdlKey == SDLK_F12) return WindowKey::kScreenshot;
  return WindowKey::kNone;
}

std::vector<uint8_t> KeyCodesFor(int32_t sdlKey, uint16_t sdlMod) {
  const std::optional<PcKey> key = PcKeyOf(sdlKey);
  if (!key) return {};
  return PcKeyCodes(*key, ModsOf(sdlMod), (sdlMod & KMOD_NUM) != 0);
}

// ---------------------------------------------------------------------------------------

struct SdlDevice::Impl {
  explicit Impl(const SdlDevice& owner) : device(owner) {}

  // The screens to show are the device's (Attach).
  const SdlDevice& device;
  const TextPage* text() const { return device.text_; }
  const Surface* graphics() const { return device.graphics_; }

  bool videoInit = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  ToneGenerator tone;
  std::deque<uint8_t> keys;

  int64_t lastPumpUs = 0;
  int64_t lastCheckUs = 0;  // when the screens were last compared with the window
  int64_t frameCostUs = 0;  // how long showing a frame takes, smoothed
  int64_t lastDelayUs = INT64_MIN / 2;
  bool mustRedraw = true;  // the window lost its contents or changed size
  int64_t titleNoticeUntilUs = 0;

  // What the window shows now (and at which scale), to skip frames that would change
  // nothing.
  ShownScreen shown;
  int shownScale = 0;
  RgbImage image;

  PollPacing pacing;

  ~Impl() {
    tone.Close();
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Open() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Only the drivers of a display that is there: tried in turn, SDL would at last fall
    // back to an invisible window, and the program would wait unseen.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = requested != nullptr && *requested != '\0';
    if (!chosen) {
      std::string drivers;
      if (std::getenv("DISPLAY") != nullptr) drivers += "x11,";
      if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers += "wayland,";
      drivers += "KMSDRM";
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw DisplayUnavailable(std::string("no display (") + SDL_GetError() + ")");
    }
    videoInit = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                                                 SDL_strcasecmp(driver, "dummy") == 0 ||
                                                 SDL_strcasecmp(driver, "evdev") == 0);
    if (invisible && !(chosen && SDL_strcasecmp(driver, requested) == 0)) {
      throw DisplayUnavailable("no display");
    }
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      scale = std::max(1, std::min(usable.w / kScreenWidth, usable.h * 9 / 10 / kScreenHeight));
    }
    window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
      throw DisplayUnavailable(std::string("no window (") + SDL_GetError() + ")");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
      throw DisplayUnavailable(std::string("no renderer (") + SDL_GetError() + ")");
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_StartTextInput();
    tone.Open();
  }

  // --- events ---

  void Pump() {
    lastPumpUs = NowUs();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Handle(e);
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw ProgramExit{0};
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramExit{0};
        mustRedraw = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        mustRedraw = true;
        break;
      case SDL_KEYDOWN:
        HandleKeyDown(e.key);
        break;
      case SDL_TEXTINPUT:
        for (uint8_t c : TextCodesFor(e.text.text)) keys.push_back(c);
        break;
      default:
        break;
    }
  }

  void HandleKeyDown(const SDL_KeyboardEvent& k) {
    switch (WindowKeyFor(k.keysym.sym, k.keysym.mod)) {
      case WindowKey::kToggleFullScreen:
        if (k.repeat == 0) ToggleFullScreen();
        return;
      case WindowKey::kScreenshot:
        if (k.repeat == 0) SaveScreenshot();
        return;
      case WindowKey::kNone:
        break;
    }
    for (uint8_t c : KeyCodesFor(k.keysym.sym, k.keysym.mod)) keys.push_back(c);
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // the program has no use for a mouse
    mustRedraw = true;
  }

  void SaveScreenshot() {
    if (text() == nullptr || graphics() == nullptr) return;
    std::string notice;
    try {
      const std::string name = chorvox::SaveScreenshot(*text(), *graphics(), std::time(nullptr));
      notice = std::string(kWindowTitle) + " - saved " + name;
    } catch (const IoError& e) {
      // A failed screenshot must not end the program: say so and go on.
      std::cerr << DescribeIoError(e) << "\n";
      notice = std::string(kWindowTitle) + " - screenshot failed";
    }
    SDL_SetWindowTitle(window, notice.c_str());
    titleNoticeUntilUs = NowUs() + kTitleNoticeUs;
  }

  // --- frames ---

  // Shows the active screen if it changed and the frame rate allows; returns the
  // microseconds until a frame should be tried again (0: nothing waits). A frame that would
  // probably take longer than `budgetUs` waits for a later call, unless it is overdue.
  int64_t ShowFrame(int64_t budgetUs = INT64_MAX) {
    const int64_t now = NowUs();
    if (titleNoticeUntilUs != 0 && now >= titleNoticeUntilUs) {
      SDL_SetWindowTitle(window, kWindowTitle);
      titleNoticeUntilUs = 0;
    }
    const TextPage* text = this->text();
    const Surface* graphics = this->graphics();
    if (text == nullptr || graphics == nullptr) return 0;
    if (!mustRedraw && now - lastCheckUs < kFrameIntervalUs) {
      return kFrameIntervalUs - (now - lastCheckUs);
    }
    if (frameCostUs > budgetUs && now - lastCheckUs < kFrameOverdueUs) return kFrameIntervalUs;
    lastCheckUs = now;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const ScreenPlacement place = PlaceScreen(outW, outH);
    const bool isGraphics = graphics->IsOpen();
    const bool blink = BlinkOn(now);
    const bool same =
        !mustRedraw && place.scale == shownScale && shown.Same(*text, *graphics, blink);
    if (same) return 0;
    if (isGraphics) {
      RenderSurface(*graphics, 1, blink, image);
    } else {
      RenderTextPage(*text, place.scale, blink, image);
    }
    shown.Record(*text, *graphics, blink);
    shownScale = place.scale;
    mustRedraw = false;
    Present(place, isGraphics);
    frameCostUs = (3 * frameCostUs + (NowUs() - now)) / 4;
    if (FrameObserverHook()) FrameObserverHook()(image, isGraphics);
    return 0;
  }

  void Present(const ScreenPlacement& place, bool isGraphics) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (image.width > 0 && image.height > 0 &&
        image.rgb.size() >= static_cast<size_t>(image.width) * image.height * 3) {
      if (texture == nullptr || textureWidth != image.width || textureHeight != image.height) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    image.width, image.height);
        textureWidth = image.width;
        textureHeight = image.height;
      }
      if (texture != nullptr) {
        // Graphics pixels are repeated exactly; the 400 text rows are stretched to the 4:3
        // area, which needs smoothing to keep rows of even height.
        SDL_SetTextureScaleMode(texture, isGraphics ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_UpdateTexture(texture, nullptr, image.rgb.data(), image.width * 3);
        const SDL_Rect dst{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
      }
    }
    SDL_RenderPresent(renderer);
  }

  // Fetches events (at most once a millisecond unless `pumpNow`) and shows a frame if due.
  // While the program delays now and then (the simulation's call sounds), frames are left
  // to the delays, so that drawing them does not stretch the tones.
  void Service(bool pumpNow) {
    const int64_t now = NowUs();
    if (pumpNow || now - lastPumpUs >= kPumpIntervalUs) {
      Pump();
      ShowFrame(now - lastDelayUs < kDelaysRecentUs ? 0 : INT64_MAX);
    }
  }

  // Waits up to `us` for one event and handles it.
  void WaitEvent(int64_t us) {
    const int ms = static_cast<int>(std::clamp<int64_t>((us + 999) / 1000, 1, 1000));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms) != 0) Handle(e);
    lastPumpUs = NowUs();
  }
};

SdlDevice::SdlDevice() : impl_(std::make_unique<Impl>(*this)) {
  impl_->Open();
}

SdlDevice::~SdlDevice() = default;

bool SdlDevice::HasAudio() const {
  return impl_->tone.IsOpen();
}

bool SdlDevice::IsFullScreen() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlDevice::SetFrameObserverForTesting(FrameObserver observer) {
  FrameObserverHook() = std::move(observer);
}

int SdlDevice::ReadKey() {
  Impl& d = *impl_;
  d.pacing.EndPollStreak();
  d.pacing.ForgetTime();
  d.Pump();
  for (;;) {
    if (!d.keys.empty()) {
      const int code = d.keys.front();
      d.keys.pop_front();
      return code;
    }
    const int64_t frameDue = d.ShowFrame();
    d.WaitEvent(frameDue > 0 ? std::min(frameDue, UntilBlinkChange(NowUs()))
                             : UntilBlinkChange(NowUs()));
    d.Pump();
  }
}

bool SdlDevice::KeyPressed() {
  Impl& d = *impl_;
  d.pacing.ForgetTime();
  d.Service(false);
  if (!d.keys.empty()) {
    d.pacing.EndPollStreak();
    return true;
  }
  // A loop that does nothing but poll the keyboard rests a millisecond per poll.
  const int64_t now = NowUs();
  if (d.pacing.SpinLoop(now)) {
    SDL_Delay(1);
    d.pacing.Rested(NowUs() - now);
    d.Service(true);
  }
  return !d.keys.empty();
}

void SdlDevice::Sound(int frequencyHz) {
  impl_->pacing.ForgetTime();
  impl_->tone.SetFrequency(frequencyHz);
}

void SdlDevice::NoSound() {
  impl_->pacing.ForgetTime();
  impl_->tone.SetFrequency(0);
}

void SdlDevice::Delay(int delayMs) {
  Impl& d = *impl_;
  d.pacing.EndPollStreak();
  d.pacing.ForgetTime();
  const int64_t deadline = NowUs() + std::max(delayMs, 0) * int64_t{1000};
  d.Pump();
  for (;;) {
    int64_t left = deadline - NowUs();
    if (left <= 0) break;
    const int64_t frameDue = d.ShowFrame(left - 1000);
    left = deadline - NowUs();
    if (left <= 0) break;
    if (left < 2000) {
      std::this_thread::sleep_for(std::chrono::microseconds(left));
      break;
    }
    int64_t wait = left - 1000;
    if (frameDue > 0) wait = std::min(wait, frameDue);
    d.WaitEvent(std::min<int64_t>(wait, kFrameIntervalUs));
  }
  d.Pump();
  d.lastDelayUs = NowUs();
}

TimeOfDay SdlDevice::GetTime() {
  Impl& d = *impl_;
  d.pacing.EndPollStreak();
  d.Service(false);
  return d.pacing.ReadClock([&d] {
    SDL_Delay(1);
    d.Service(false);
  });
}

}  // namespace chorvox
