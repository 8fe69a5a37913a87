// SPDX-License-Identifier: MIT
#include "png/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>

#include "platform/errors.h"
#include "platform/output_file.h"

namespace chorvox {
namespace {

// Holds one encoding's libpng state. The destructor frees both structs on return and on a throw,
// so it has to live in EncodePng's frame: a longjmp back into Encode would skip destructors in the
// frames it leaves. bytes points at EncodePng's vector and is not owned.
struct PngEncoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* bytes = nullptr;
  bool outOfMemory = false;
  ~PngEncoder() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Must not return to libpng. The jump lands at the setjmp in Encode, which then returns false.
void OnPngError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* encoder = static_cast<PngEncoder*>(png_get_io_ptr(png));
  try {
    encoder->bytes->insert(encoder->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    // Set before png_error, which does not come back here; EncodePng reads it to choose ENOMEM
    // over EIO.
    encoder->outOfMemory = true;
    png_error(png, "out of memory");
  }
}
// Passed although there is nothing to flush: given a null flush function, libpng falls back to its
// own, which treats the I/O pointer as a FILE*.
void FlushNothing(png_structp) {}

// The libpng part, kept free of C++ objects with destructors because of longjmp.
bool Encode(PngEncoder& e, const RgbImage& image) {
  // Has to run before the other libpng calls here, since an error in one of them jumps back to
  // this point.
  if (setjmp(png_jmpbuf(e.png))) return false;
  png_set_write_fn(e.png, &e, AppendBytes, FlushNothing);
  png_set_IHDR(e.png, e.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(e.png, 6);
  png_write_info(e.png, e.info);
  // Rows are packed without padding, three bytes a pixel: 640 pixels make 1920 bytes.
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(e.png, const_cast<png_bytep>(image.rgb.data() + y * rowBytes));
  }
  png_write_end(e.png, e.info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image, const std::string& name) {
  // Encode reads rows by offset without a bounds check, so the size must match exactly: 2 x 2
  // pixels need 12 bytes. The cast comes first so that the product is not formed in int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    ThrowIoError(name, EINVAL);
  }
  std::vector<uint8_t> bytes;
  PngEncoder e;
  e.bytes = &bytes;
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (e.png) e.info = png_create_info_struct(e.png);
  if (!e.png || !e.info) ThrowIoError(name, ENOMEM);
  if (!Encode(e, image)) ThrowIoError(name, e.outOfMemory ? ENOMEM : EIO);
  return bytes;
}

void WritePng(const std::string& path, const RgbImage& image) {
  // Encoding finishes in memory before the writer is called, so a failed encoding never touches
  // path.
  const std::vector<uint8_t> bytes = EncodePng(image, path);
  WriteOutputFile(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteScreenPng(const std::string& path, const TextPage& page, const Surface& surface,
                    int scale) {
  RgbImage image;
  RenderScreen(page, surface, scale, image);
  WritePng(path, image);
}

std::string SaveScreenshot(const TextPage& page, const Surface& surface, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("chorvox-") + stamp;
  RgbImage image;
  RenderScreen(page, surface, 1, image);
  const std::vector<uint8_t> bytes = EncodePng(image, base + ".png");
  // k counts the tries from 0: the plain name, then -2 for k = 1, up to -1000 for k = 999.
  const auto nameFor = [&](int k) {
    return k == 0 ? base + ".png" : base + "-" + std::to_string(k + 1) + ".png";
  };
  constexpr int kNamesPerSecond = 1000;
  const std::string name =
      WriteNewFile(".", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                   nameFor, kNamesPerSecond);
  if (name.empty()) ThrowIoError(nameFor(kNamesPerSecond - 1), EEXIST);
  return name;
}

}  // namespace chorvox
