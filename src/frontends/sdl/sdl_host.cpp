// SPDX-License-Identifier: MIT
#include "frontends/sdl/sdl_host.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "frontends/sdl/window_icon.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/surface.h"
#include "platform/text_page.h"
#include "png/png_file.h"

namespace chorvox {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int64_t kTitleNoticeUs = 3000000;
constexpr const char* kWindowTitle = "CHORVOX";

int64_t ClockNowUs() {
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
// The tone generator: a square wave on each voice, mixed. Frequency changes carry the time
// they were made, and the audio callback applies them at the matching sample, a fixed
// latency later, so tones keep the lengths the program gives them.

class ToneGenerator {
 public:
  static constexpr int kVoices = Device::kVoices;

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

  void SetFrequency(int voice, int frequencyHz) {
    if (device_ == 0 || voice < 0 || voice >= kVoices) return;
    const int hz = std::clamp(frequencyHz, 0, 20000);
    SDL_LockAudioDevice(device_);
    if (changes_.size() >= kMaxChanges) changes_.pop_front();
    changes_.push_back({ClockNowUs(), voice, hz});
    SDL_UnlockAudioDevice(device_);
  }

 private:
  struct Change {
    int64_t timeUs;
    int voice;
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
    const int64_t target = ClockNowUs() - 2 * bufferUs_;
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
        frequencyHz_[static_cast<size_t>(changes_.front().voice)] = changes_.front().frequencyHz;
        changes_.pop_front();
      }
      int v = 0;
      for (size_t k = 0; k < kVoices; ++k) {
        if (frequencyHz_[k] <= 0) continue;
        phase_[k] += static_cast<double>(frequencyHz_[k]) / rate_;
        phase_[k] -= std::floor(phase_[k]);
        v += phase_[k] < 0.5 ? kAmplitude : -kAmplitude;
      }
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] = static_cast<int16_t>(v);
    }
    for (int i = frames * channels_; i < values; ++i) out[i] = 0;
    nextUs_ += static_cast<int64_t>(frames * usPerFrame);
  }

  static constexpr int kAmplitude = 6000;  // a voice's; both together stay far from clipping

  SDL_AudioDeviceID device_ = 0;
  bool audioInit_ = false;
  int rate_ = 44100;
  int channels_ = 1;
  int64_t bufferUs_ = 11610;
  // Owned by the audio thread (and guarded by the device lock where shared).
  std::deque<Change> changes_;
  int64_t nextUs_ = 0;
  std::array<int, kVoices> frequencyHz_{};
  std::array<double, kVoices> phase_{};
};

// The sound library's own complaints when it finds no sound device (ALSA prints them on
// standard error itself): silenced, the program says it once instead. The library is looked
// up at run time, so that the window works (silently) where it is not installed.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  if (chosen != nullptr && *chosen != '\0' && SDL_strcasecmp(chosen, "alsa") != 0) return;
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // stays loaded
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(&IgnoreAlsaError);
  }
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

struct SdlHost::Impl {
  bool videoInit = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool iconSet = false;
  ToneGenerator tone;
  std::vector<uint8_t> codes;  // keys received while waiting, for the next Pump
  bool closed = false;
  bool mustRedraw = false;  // the window lost its contents or changed size
  int64_t titleNoticeUntilUs = 0;

  // The last frame, shown again when the window needs it.
  RgbImage image;
  bool imageIsGraphics = false;

  // The screens F12 saves.
  const TextPage* text = nullptr;
  const Surface* graphics = nullptr;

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
    SetIcon();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
      throw DisplayUnavailable(std::string("no renderer (") + SDL_GetError() + ")");
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_StartTextInput();
    SilenceAlsaMessages();
    if (!tone.Open()) std::cerr << "chorvox: no sound device: running silently\n";
  }

  // The icon the desktop shows for the window (in its task bar, its switcher).
  void SetIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    iconSet = true;
  }

  // --- events ---

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        mustRedraw = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = nullptr;
        mustRedraw = true;
        break;
      case SDL_KEYDOWN:
        HandleKeyDown(e.key);
        break;
      case SDL_TEXTINPUT:
        for (uint8_t c : TextCodesFor(e.text.text)) codes.push_back(c);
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
    for (uint8_t c : KeyCodesFor(k.keysym.sym, k.keysym.mod)) codes.push_back(c);
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // the program has no use for a mouse
    mustRedraw = true;
  }

  void SaveScreenshot() {
    if (text == nullptr || graphics == nullptr) return;
    std::string notice;
    try {
      const std::string name = chorvox::SaveScreenshot(*text, *graphics, std::time(nullptr));
      notice = std::string(kWindowTitle) + " - saved " + name;
    } catch (const IoError& e) {
      // A failed screenshot must not end the program: say so and go on.
      std::cerr << DescribeIoError(e) << "\n";
      notice = std::string(kWindowTitle) + " - screenshot failed";
    }
    SDL_SetWindowTitle(window, notice.c_str());
    titleNoticeUntilUs = ClockNowUs() + kTitleNoticeUs;
  }

  void EndTitleNotice(int64_t now) {
    if (titleNoticeUntilUs != 0 && now >= titleNoticeUntilUs) {
      SDL_SetWindowTitle(window, kWindowTitle);
      titleNoticeUntilUs = 0;
    }
  }

  // --- frames ---

  ScreenPlacement Placement() const {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    return PlaceScreen(outW, outH);
  }

  // The kept frame, into the window as it is now.
  void Show() {
    mustRedraw = false;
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
        SDL_SetTextureScaleMode(texture,
                                imageIsGraphics ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_UpdateTexture(texture, nullptr, image.rgb.data(), image.width * 3);
        const ScreenPlacement place = Placement();
        const SDL_Rect dst{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
      }
    }
    SDL_RenderPresent(renderer);
  }
};

// ---------------------------------------------------------------------------------------

SdlHost::SdlHost() : impl_(std::make_unique<Impl>()) {
  impl_->Open();
}

SdlHost::~SdlHost() = default;

int64_t SdlHost::NowUs() {
  return ClockNowUs();
}

void SdlHost::Pump(std::vector<uint8_t>& codes) {
  Impl& d = *impl_;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) d.Handle(e);
  codes.insert(codes.end(), d.codes.begin(), d.codes.end());
  d.codes.clear();
  d.EndTitleNotice(ClockNowUs());
  if (d.mustRedraw && !d.closed) d.Show();
}

void SdlHost::Wait(int64_t us, bool /*forKey*/) {
  Impl& d = *impl_;
  if (d.titleNoticeUntilUs != 0) us = std::min(us, d.titleNoticeUntilUs - ClockNowUs());
  if (us <= 0) return;
  // The event queue's timeout counts whole milliseconds: shorter rests sleep exactly.
  if (us < 2000) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return;
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(us / 1000, 1000))) != 0) {
    d.Handle(e);
  }
}

void SdlHost::Present(const RgbImage& image, bool graphics) {
  impl_->image = image;
  impl_->imageIsGraphics = graphics;
  impl_->Show();
}

int SdlHost::TextScale() {
  return impl_->Placement().scale;
}

void SdlHost::Tone(int voice, int frequencyHz) {
  impl_->tone.SetFrequency(voice, frequencyHz);
}

bool SdlHost::Closed() {
  return impl_->closed;
}

void SdlHost::SetScreens(const TextPage* text, const Surface* graphics) {
  impl_->text = text;
  impl_->graphics = graphics;
}

void SdlHost::ShowFatalError(const std::string& line) {
  // Shown by the window's own video driver (none shows one for an invisible window).
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kWindowTitle, line.c_str(), impl_->window);
}

bool SdlHost::HasAudio() const {
  return impl_->tone.IsOpen();
}

bool SdlHost::IsFullScreen() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SdlHost::HasIcon() const {
  return impl_->iconSet;
}

}  // namespace chorvox
