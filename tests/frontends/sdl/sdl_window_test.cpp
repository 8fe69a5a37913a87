// SPDX-License-Identifier: MIT
// The desktop window on SDL's offscreen video and dummy audio drivers: keys pushed as SDL
// events, frames seen through the test hook, the tone generator, the icon, the whole
// program loading the window's module.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "frontends/cli/commands.h"
#include "frontends/sdl/sdl_host.h"
#include "frontends/sdl/window_icon.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/realtime_device.h"
#include "platform/render.h"
#include "screens/chorus_simulation.h"
#include "screens/simulation_screen.h"
#include "support/program_run.h"
#include "support/run_binary.h"

namespace chorvox {
namespace {

void PushKey(SDL_Keycode key, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
}

void PushWindowClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's own renderer into a plain framebuffer: no GL driver is loaded for the offscreen
    // window (its libraries leave allocations behind that the leak checker reports).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  void TearDown() override { RealTimeDevice::SetFrameObserverForTesting(nullptr); }
  testing::ScratchDir dir_{false};
};

// The window's host and the program's device over it.
struct Window {
  SdlHost host;
  RealTimeDevice device{host};
};

TEST_F(SdlWindowTest, KeysArriveAsPcCodes) {
  Window w;
  RealTimeDevice& device = w.device;
  Platform p(device);
  EXPECT_FALSE(device.KeyPressed());
  PushKey(SDLK_F1);
  PushText("ä");
  PushKey(SDLK_LEFT, KMOD_LCTRL);
  PushKey(SDLK_RETURN);
  PushText("Q");
  EXPECT_EQ(device.ReadKey(), 0);
  EXPECT_EQ(device.ReadKey(), 59);
  EXPECT_EQ(device.ReadKey(), 132);
  EXPECT_EQ(device.ReadKey(), 0);
  EXPECT_TRUE(device.KeyPressed());  // the scan code waits
  EXPECT_EQ(device.ReadKey(), 115);
  EXPECT_EQ(device.ReadKey(), 13);
  EXPECT_EQ(device.ReadKey(), 'Q');
  EXPECT_FALSE(device.KeyPressed());
}

TEST_F(SdlWindowTest, KeysPressedDuringDelayAreKept) {
  Window w;
  RealTimeDevice& device = w.device;
  Platform p(device);
  PushText("k");
  device.Delay(20);
  EXPECT_TRUE(device.KeyPressed());
  EXPECT_EQ(device.ReadKey(), 'k');
}

TEST_F(SdlWindowTest, FullScreenKeysAreTheWindowsOwn) {
  Window w;
  RealTimeDevice& device = w.device;
  Platform p(device);
  ASSERT_FALSE(w.host.IsFullScreen());
  PushKey(SDLK_F11);
  PushText("x");
  EXPECT_EQ(device.ReadKey(), 'x');
  EXPECT_TRUE(w.host.IsFullScreen());
  PushKey(SDLK_RETURN, KMOD_LALT);
  PushText("y");
  EXPECT_EQ(device.ReadKey(), 'y');  // no Enter
  EXPECT_FALSE(w.host.IsFullScreen());
}

// F12 on the text screen, which the program must not see; the screenshots (regular files,
// not links) then in the working directory, each checked to be a PNG.
std::vector<std::string> PressF12(const std::filesystem::path& dir) {
  Window w;
  RealTimeDevice& device = w.device;
  Platform p(device);
  w.host.SetScreens(&p.text, &p.gfx);
  p.text.SetTextMode(3);
  PushKey(SDLK_F12);
  PushText("x");
  EXPECT_EQ(device.ReadKey(), 'x');
  std::vector<std::string> shots;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_symlink() && name.rfind("chorvox-", 0) == 0 &&
        entry.path().extension() == ".png") {
      shots.push_back(name);
      EXPECT_EQ(testing::ReadFile(entry.path()).substr(1, 3), "PNG");
    }
  }
  return shots;
}

TEST_F(SdlWindowTest, F12SavesTheScreenAsPngAndIsNotSeen) {
  const std::vector<std::string> shots = PressF12(dir_.path());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].size(), std::string("chorvox-YYYYMMDD-HHMMSS.png").size()) << shots[0];
}

// Links planted at the names the next screenshots would take are neither followed nor
// replaced: the screenshot takes a free number.
TEST_F(SdlWindowTest, F12NeverWritesThroughAPlantedLink) {
  namespace fs = std::filesystem;
  fs::create_directory("elsewhere");
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> planted;
  for (std::time_t t = now; t <= now + 5; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (const std::string& suffix : {std::string(), std::string("-2")}) {
      const std::string name = std::string("chorvox-") + stamp + suffix + ".png";
      fs::create_symlink("elsewhere/" + name, name);
      planted.push_back(name);
    }
  }
  const std::vector<std::string> shots = PressF12(dir_.path());
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(name)) << name;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].substr(23), "-3.png");
}

TEST_F(SdlWindowTest, ClosingTheWindowEndsLikeQuit) {
  {
    Window w;
    RealTimeDevice& device = w.device;
    Platform p(device);
    PushWindowClose();
    try {
      device.ReadKey();
      FAIL() << "no ProgramExit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
  }
  {
    Window w;
    RealTimeDevice& device = w.device;
    Platform p(device);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_THROW(device.Delay(5), ProgramExit);
  }
}

// The frame shown is the active screen as the renderer draws it.
TEST_F(SdlWindowTest, ShowsTheActiveScreen) {
  Window w;
  RealTimeDevice& device = w.device;
  Platform p(device);
  RgbImage seen;
  bool seenGraphics = false;
  int frames = 0;
  RealTimeDevice::SetFrameObserverForTesting([&](const RgbImage& image, bool graphics) {
    seen = image;
    seenGraphics = graphics;
    ++frames;
    PushText("n");
  });
  p.text.SetTextMode(3);
  p.text.SetTextBackground(1);
  p.text.SetTextColor(14);
  p.text.Write("CHORVOX");
  EXPECT_EQ(device.ReadKey(), 'n');
  ASSERT_GE(frames, 1);
  EXPECT_FALSE(seenGraphics);
  ASSERT_GT(seen.width, 0);
  const int scale = seen.width / 640;
  RgbImage expected;
  RenderTextPage(p.text, scale, true, expected);
  EXPECT_EQ(seen.height, 400 * scale);
  EXPECT_EQ(seen.rgb, expected.rgb);

  p.gfx.Open();
  p.gfx.SetColor(12);
  p.gfx.Line(0, 0, 639, 479);
  EXPECT_EQ(device.ReadKey(), 'n');
  EXPECT_TRUE(seenGraphics);
  RenderSurface(p.gfx, 1, true, expected);
  EXPECT_EQ(seen.width, 640);
  EXPECT_EQ(seen.height, 480);
  EXPECT_EQ(seen.rgb, expected.rgb);

  // Nothing changed: waiting again shows no new frame.
  RealTimeDevice::SetFrameObserverForTesting([&](const RgbImage&, bool) { ++frames; });
  const int before = frames;
  PushText("m");
  EXPECT_EQ(device.ReadKey(), 'm');
  device.Delay(40);
  EXPECT_EQ(frames, before);
}

TEST_F(SdlWindowTest, ClockIsTheLocalTimeOfDay) {
  Window w;
  RealTimeDevice& device = w.device;
  const auto hundredthsOfDay = [](int h, int m, int s, int c) {
    return ((h * 60 + m) * 60 + s) * 100 + c;
  };
  const auto now = [&] {
    const auto t = std::chrono::system_clock::now();
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    return hundredthsOfDay(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms / 10));
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int before = now();
    const TimeOfDay t = device.GetTime();
    const int after = now();
    if (after < before) continue;  // midnight passed
    const int got = hundredthsOfDay(t.hours, t.minutes, t.seconds, t.hundredths);
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
    return;
  }
}

TEST_F(SdlWindowTest, WithoutAudioDeviceTheToneIsSilentAndTheProgramSaysSoOnce) {
  // No such driver; and ALSA without a sound card, which would print complaints of its own.
  for (const char* driver : {"nonexistent", "alsa"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    ::testing::internal::CaptureStderr();
    bool silent = false;
    {
      Window w;
      silent = !w.host.HasAudio();
      w.device.Sound(1000);
      w.device.Delay(5);
      w.device.Tone(1, 2000);
      w.device.NoSound();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (!silent) continue;  // this machine has a sound card after all
    EXPECT_EQ(err, "chorvox: no sound device: running silently\n");
  }
}

// The disk audio driver writes what the callback produced: a square wave of the frequency.
TEST_F(SdlWindowTest, ToneIsASquareWaveOfTheFrequency) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "tone.raw", 1);
  {
    Window w;
    if (!w.host.HasAudio()) GTEST_SKIP() << "no disk audio driver";
    w.device.Sound(1000);
    w.device.Delay(300);
    w.device.NoSound();
    w.device.Delay(100);
  }
  const std::string raw = testing::ReadFile("tone.raw");
  const size_t n = raw.size() / 2;
  ASSERT_GT(n, 4410u);
  std::vector<int16_t> s(n);
  std::memcpy(s.data(), raw.data(), n * 2);
  size_t first = n, last = 0;
  int rising = 0;
  for (size_t i = 1; i < n; ++i) {
    EXPECT_TRUE(s[i] == 0 || std::abs(s[i]) == 6000) << i;
    if (s[i] > 0 && s[i - 1] <= 0) {
      if (first == n) first = i;
      last = i;
      ++rising;
    }
  }
  ASSERT_GT(rising, 50);
  const double period = static_cast<double>(last - first) / (rising - 1);
  EXPECT_NEAR(44100.0 / period, 1000.0, 5.0);
}

// Both voices at once, as when both animals call: their square waves add up.
TEST_F(SdlWindowTest, TwoVoicesSoundAtOnce) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "tones.raw", 1);
  {
    Window w;
    if (!w.host.HasAudio()) GTEST_SKIP() << "no disk audio driver";
    w.device.Tone(0, 1000);
    w.device.Tone(1, 1500);
    w.device.Delay(300);
    w.device.Tone(0, 0);  // B's voice on alone
    w.device.Delay(200);
    w.device.NoSound();
    w.device.Delay(100);
  }
  const std::string raw = testing::ReadFile("tones.raw");
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  std::map<int, int> levels;
  for (int16_t v : s) ++levels[v];
  for (const auto& [level, count] : levels) {
    EXPECT_TRUE(level == 0 || std::abs(level) == 6000 || std::abs(level) == 12000) << level;
  }
  // In phase the two add up, out of phase they cancel; alone, B swings between +-6000.
  EXPECT_GT(levels[12000] + levels[-12000], 1000);
  EXPECT_GT(levels[6000] + levels[-6000], 4000);
}

// The window shows the application icon as the build draws it.
TEST_F(SdlWindowTest, TheWindowHasTheDrawnIcon) {
  Window w;
  EXPECT_TRUE(w.host.HasIcon());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string drawn = std::string(CHORVOX_BUILD_DIR) + "/dist/icons/" CHORVOX_APP_ID "-" +
                            std::to_string(kWindowIconSize) + ".png";
  ASSERT_TRUE(png_image_begin_read_from_file(&image, drawn.c_str())) << drawn;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  ASSERT_EQ(static_cast<int>(image.width), kWindowIconSize);
  EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), kWindowIconRgba));
}

TEST_F(SdlWindowTest, ProgramOpensShowsTheDesktopTakesAKeyAndQuits) {
  testing::ScratchDir data(true);
  std::atomic<bool> sawDesktop{false};
  RealTimeDevice::SetFrameObserverForTesting([&](const RgbImage& image, bool graphics) {
    if (graphics || image.width < 640 || sawDesktop) return;
    const int scale = image.width / 640;
    const auto at = [&](int x, int y) {
      const uint8_t* px = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      return Rgb{px[0], px[1], px[2]};
    };
    const auto is = [](Rgb a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    // Grey title row at the top, red desktop below it, cyan status row at the bottom.
    if (is(at(0, 0), PaletteColor(7)) && is(at(0, 16 * scale + 1), PaletteColor(4)) &&
        is(at(0, 399 * scale), PaletteColor(3))) {
      sawDesktop = true;
      PushText("Q");
    }
  });
  // Should the desktop never show, close the window so the test ends.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) PushWindowClose();
  });
  // The window as the program opens it: the module beside the binary.
  const int code = cli::RunProgramInWindow(WindowModulePath(CHORVOX_BINARY, "../lib/chorvox"));
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_one();
  watchdog.join();
  EXPECT_TRUE(sawDesktop);
  EXPECT_EQ(code, 0);
}

// The simulation in the window, in real time: how often animal `i` (1 = A, 2 = B) called, as
// its ticks on the Simulation screen's call recorder (one pixel per 10 steps) show.
int RecorderTicks(const Surface& gfx, int i) {
  const SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);
  const RecorderGeometry g = MakeRecorderGeometry(layout);
  const int colour = i == 1 ? 14 : 11;
  int ticks = 0;
  for (int row = 0; row < layout.recorderRows; ++row) {
    const int y = layout.recorderPanel.y1 + g.rowH * row + g.trackY[static_cast<size_t>(i - 1)];
    for (int x = layout.recorderPanel.x1 + 10; x < layout.recorderPanel.x1 + 10 + g.usableW; ++x) {
      ticks += (gfx.Pixels()[static_cast<size_t>(y) * 640 + x] & 15) == colour;
    }
  }
  return ticks;
}

struct TempoCase {
  uint16_t cycleA;  // periodic A against a periodic B of 2000 ms
  int seconds;
  bool soundOn;
  int callsA, callsB;
};

void RunsAtTheAnimalsTempo(const TempoCase& c) {
  Window w;
  Platform p(w.device);
  int frames = 0;
  RealTimeDevice::SetFrameObserverForTesting([&](const RgbImage&, bool) { ++frames; });
  OscillatorPair pair;
  pair[1].animal = PeriodicAnimal(c.cycleA);
  pair[2].animal = PeriodicAnimal(2000);
  BuildResponseTables(pair);
  if (c.soundOn) PushText("s");
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::seconds(c.seconds));
    PushKey(SDLK_ESCAPE);
  });
  RunChorusSimulation(p, pair, SimulationMode::kSimulation);
  stopper.join();
  EXPECT_NEAR(RecorderTicks(p.gfx, 1), c.callsA, 1);
  EXPECT_NEAR(RecorderTicks(p.gfx, 2), c.callsB, 1);
  // Every call and every end of a call's light is shown.
  EXPECT_GE(frames, c.callsA + c.callsB);
}

TEST_F(SdlWindowTest, PeriodicAOf1000MsCallsTenTimesInTenSecondsWithSoundOff) {
  RunsAtTheAnimalsTempo({1000, 10, false, 10, 5});
}

TEST_F(SdlWindowTest, PeriodicAOf1000MsCallsTenTimesInTenSecondsWithSoundOn) {
  RunsAtTheAnimalsTempo({1000, 10, true, 10, 5});
}

TEST_F(SdlWindowTest, AnAnimalOf2520MsCallsTwelveTimesInThirtySeconds) {
  // Steps of 12.6 ms: B's 2000 ms are 159 steps, 2.0034 s.
  RunsAtTheAnimalsTempo({2520, 30, true, 12, 15});
}

TEST_F(SdlWindowTest, WithoutDisplayTheProgramSaysSoAndEnds) {
  // A working directory the program accepts, so that it goes as far as the window.
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    std::filesystem::copy_file(std::filesystem::path(CHORVOX_RUN_DIR) / name, name);
  }
  for (const char* environment :
       {"SDL_VIDEODRIVER=nonexistent",
        // No desktop session: no falling back to an invisible window that waits for keys.
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30",
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999 timeout 30"}) {
    const testing::BinaryRun run = testing::RunBinary("", environment);
    EXPECT_EQ(run.exitCode, 1) << environment;
    EXPECT_EQ(testing::CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("chorvox headless"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace chorvox
