/*
 * Rebuilds the grey corner of a picture from its file, checks it against stored features, and
 * turns it into a PNG data: URL for a page. ReadCorner runs the engine's analysis, which leaves
 * the corner's levels in engine.Gray. CornerPng writes those levels through libpng into a string,
 * and DataUrl wraps any bytes in base64.
 */
#include "tools/Corner.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"

namespace tools {

std::optional<TCorner> ReadCorner(const std::string& file, const app::FeatureVector& features, TPWD& engine) {
  app::FeatureVector now{};
  try {
    // A runtime exception while loading or analysing only means the corner cannot be shown; it is
    // not passed on to the caller.
    const std::unique_ptr<pictures::TGraphic> picture = rt::LoadGraphicFromFile(file);
    app::AnalysePicture(engine, rt::CanvasOf(*picture), now);
  } catch (const rt::Exception&) {
    return std::nullopt;
  }
  // Bit for bit, as the same picture always gives.
  if (std::memcmp(now.data(), features.data(), sizeof now) != 0) return std::nullopt;
  TCorner corner{};
  // engine.Gray is indexed with x first, while the corner is stored row by row, hence the swapped
  // order of the indices.
  for (std::int32_t y = 0; y < CORNER_SIDE; ++y)
    for (std::int32_t x = 0; x < CORNER_SIDE; ++x)
      corner[static_cast<std::size_t>(y * CORNER_SIDE + x)] = static_cast<std::uint8_t>(engine.Gray[x][y]);
  return corner;
}

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

}  // namespace

std::string CornerPng(const TCorner& corner) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If either libpng struct could not be made, the empty string stands for failure.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // The jump target must be set before any libpng call that can fail; a failure lands here and
  // frees both structs.
  if (setjmp(png_jmpbuf(png))) {  // libpng's failures come back here
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Output goes through Append into `bytes`, never to a file, so Flush has nothing to do.
  png_set_write_fn(png, &bytes, Append, Flush);
  png_set_IHDR(png, info, CORNER_SIDE, CORNER_SIDE, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < CORNER_SIDE; ++y)
    png_write_row(png, const_cast<png_bytep>(corner.data() + y * CORNER_SIDE));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string DataUrl(const std::string& type, const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string url = "data:" + type + ";base64,";
  std::size_t i = 0;
  // Each full group of three bytes becomes four base64 digits.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]),
               c = static_cast<unsigned char>(bytes[i + 2]);
    url += kDigits[a >> 2];
    url += kDigits[((a & 3) << 4) | (b >> 4)];
    url += kDigits[((b & 15) << 2) | (c >> 6)];
    url += kDigits[c & 63];
  }
  // One or two bytes left over are padded: the single byte 77 gives digits 19 and 16 ("TQ") then
  // "==", while two bytes give three digits and one "=".
  if (i < bytes.size()) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    url += kDigits[a >> 2];
    url += kDigits[((a & 3) << 4) | (b >> 4)];
    url += i + 1 < bytes.size() ? kDigits[(b & 15) << 2] : '=';
    url += '=';
  }
  return url;
}

}  // namespace tools
