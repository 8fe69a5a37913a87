// SPDX-License-Identifier: MIT
#include "frontends/cli/picture.h"

#include <memory>

#include "frontends/cli/files.h"
#include "platform/headless_device.h"
#include "platform/render.h"

namespace chorvox::cli {

std::string ScreenPng(const std::function<void(Platform&)>& draw, const std::string& name) {
  HeadlessDevice device;
  Platform p(device);
  draw(p);
  RgbImage image;
  RenderSurface(p.gfx, 1, true, image);
  return PngBytes(image, name);
}

void WriteTextAndPicture(const std::string& output, const std::string& text,
                         const std::string& picture, const std::string& png) {
  std::unique_ptr<OutputFile> pictureFile;
  if (!picture.empty()) pictureFile = std::make_unique<OutputFile>(picture);
  OutputFile out(output);
  if (pictureFile) pictureFile->Write(png);
  out.Write(text);
  if (pictureFile) pictureFile->Finish();
  out.Finish();
}

}  // namespace chorvox::cli
