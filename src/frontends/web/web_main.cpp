// SPDX-License-Identifier: MIT
// The page's entry: runs the program on the browser's device, takes the page's keys, files
// and screenshot requests. The page calls these functions; chorvox_run is the only one that
// pauses (the program waits in it), the others return at once and may be called meanwhile.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/web/animal_upload.h"
#include "frontends/web/web_host.h"
#include "frontends/web/web_keys.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/realtime_device.h"
#include "platform/render.h"
#include "program/program.h"

namespace chorvox {
namespace {

// The program's working directory in the page's in-memory file system: the animal file, the
// help file and the saved screens.
constexpr const char* kWorkDir = "/chorvox";
constexpr const char* kAnimalFile = "/chorvox/TIERE.DAT";

struct Session {
  WebHost host;
  RealTimeDevice device{host};
  Platform platform{device};
};

std::unique_ptr<Session> session;  // the running program, or the one that ended last
bool running = false;
std::string message;  // the last result the page shows
RgbImage shot;
std::vector<uint8_t> shotRgba;

void EnterWorkDir() {
  ::mkdir(kWorkDir, 0755);
  if (::chdir(kWorkDir) != 0) ThrowIoError(kWorkDir);
}

// Through the output writer, so a failure never leaves a half-written file; 0 or the error
// number.
int WriteFileAtomically(const std::string& path, const std::string& bytes) {
  try {
    WriteOutputFile(path, bytes);
  } catch (const IoError& e) {
    return e.errorNumber();
  }
  return 0;
}

}  // namespace
}  // namespace chorvox

using namespace chorvox;

extern "C" {

// Runs the program until Quit; returns its exit code. The screen it left stays on the canvas.
EMSCRIPTEN_KEEPALIVE int chorvox_run() {
  session = std::make_unique<Session>();
  running = true;
  int code = 0;
  try {
    EnterWorkDir();
    code = RunProgram(session->platform);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    code = e.errorNumber();
  }
  session->device.NoSound();
  session->device.ShowNow();
  running = false;
  return code;
}

// A keydown of the page; flags: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGr, 16 Meta. Returns 0 when the
// browser may act on the key, 1 when the program took it, 2 for full screen, 3 for a
// screenshot.
EMSCRIPTEN_KEEPALIVE int chorvox_key(const char* key, const char* code, int flags) {
  DomKeyEvent e;
  e.key = key;
  e.code = code;
  e.shift = flags & 1, e.ctrl = flags & 2, e.alt = flags & 4, e.altGraph = flags & 8;
  e.meta = flags & 16;
  const DomKeyResult r = TranslateDomKey(e);
  if (r.pageKey == PageKey::kToggleFullScreen) return 2;
  if (r.pageKey == PageKey::kScreenshot) return 3;
  if (r.codes.empty()) return 0;
  if (!running) return 1;
  session->host.PushCodes(r.codes);
  return 1;
}

EMSCRIPTEN_KEEPALIVE int chorvox_pending_keys() {
  return running ? static_cast<int>(session->host.PendingCodes() + session->device.PendingCodes())
                 : 0;
}

// A file of the program's working directory, as the page fetched it.
EMSCRIPTEN_KEEPALIVE int chorvox_put_file(const char* name, const char* bytes, int size) {
  try {
    EnterWorkDir();
  } catch (const IoError&) {
    return 0;
  }
  return WriteFileAtomically(std::string(kWorkDir) + "/" + name,
                             std::string(bytes, static_cast<size_t>(size))) == 0
             ? 1
             : 0;
}

// A file the user opened as the animal file. Returns the number of records now in use, or 0
// when the file was refused (the animal file stays as it was); chorvox_message says why.
EMSCRIPTEN_KEEPALIVE int chorvox_open_animals(const char* name, const char* bytes, int size) {
  const AnimalUpload upload =
      ReadAnimalUpload(name, std::string_view(bytes, static_cast<size_t>(size)));
  if (!upload.ok()) {
    message = upload.error;
    return 0;
  }
  try {
    EnterWorkDir();
  } catch (const IoError& e) {
    message = DescribeIoError(e);
    return 0;
  }
  if (const int error = WriteFileAtomically(kAnimalFile, upload.fileBytes); error != 0) {
    message =
        std::string(name) + ": cannot be used as TIERE.DAT (error " + std::to_string(error) + ")";
    return 0;
  }
  message = std::string(name) + ": " + std::to_string(upload.animals) +
            (upload.animals == 1 ? " animal" : " animals") + " in use as TIERE.DAT";
  return upload.animals;
}

EMSCRIPTEN_KEEPALIVE const char* chorvox_message() {
  return message.c_str();
}

// The screen as the window's screenshot shows it (blinking text in its "on" phase), as RGBA;
// its size from chorvox_shot_width/height. 0 before the program has started.
EMSCRIPTEN_KEEPALIVE const uint8_t* chorvox_screenshot() {
  if (!session) return nullptr;
  RenderScreen(session->platform.text, session->platform.gfx, 1, shot);
  RgbaOf(shot, shotRgba);
  return shotRgba.data();
}
EMSCRIPTEN_KEEPALIVE int chorvox_shot_width() {
  return shot.width;
}
EMSCRIPTEN_KEEPALIVE int chorvox_shot_height() {
  return shot.height;
}

}  // extern "C"
