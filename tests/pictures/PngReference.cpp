#include "tests/pictures/PngReference.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// libpng leaves an error by longjmp; these steps hold nothing with a destructor.
bool ReadInfo(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_expand_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

RgbaImage ReadPngReference(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  struct Destroy {
    png_structp* png;
    png_infop* info;
    ~Destroy() { png_destroy_read_struct(png, info, nullptr); }
  } destroy{&png, &info};
  if (png == nullptr || info == nullptr) throw std::runtime_error("libpng unavailable");
  if (!ReadInfo(png, info, file.get())) throw std::runtime_error("not a PNG: " + path);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 16)
    throw std::runtime_error("unexpected PNG rows: " + path);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::uint8_t> wide(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = wide.data() + y * rowBytes;
  if (!ReadRows(png, rows.data())) throw std::runtime_error("damaged PNG: " + path);

  RgbaImage image;
  image.Width = static_cast<std::int32_t>(width);
  image.Height = static_cast<std::int32_t>(height);
  image.Rgba.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < image.Rgba.size(); ++i) {
    const std::uint32_t v = (std::uint32_t{wide[2 * i]} << 8) | wide[2 * i + 1];  // big-endian samples
    image.Rgba[i] = static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
  }
  return image;
}

}  // namespace testing_support
