#include "pictures/PngDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "pictures/ByteReader.h"
#include "pictures/DecodeError.h"

namespace pictures {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Text, profiles and other side chunks: an icon needs none of them, so libpng
// may give one no more than this (its own default is 8 MiB).
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;
// Side chunks libpng keeps, so a stream of them cannot grow without end.
constexpr png_uint_32 kMaxKeptChunks = 64;

// libpng is C: an error must not unwind its frames as a C++ exception. It
// leaves through png_longjmp back to the setjmp of the step that called it;
// that step holds no object with a destructor, so the jump skips none, and
// the failure becomes a DecodeError once it is back in C++. The callbacks
// below allocate nothing and throw nothing.
//
// The image is read progressively: libpng calls back with each row as the
// data arrive. Once the rows are done it inflates no more of the stream, so
// one padded with deflated zeros (gigabytes from a few megabytes) costs
// nothing; the sequential reader would inflate all of it to find the end of
// the stream.
struct PngProgress {
  png_bytepp Rows = nullptr;  // Height rows of Width * 4 bytes
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  int Passes = 0;
  bool WrongForm = false;  // the rows would not be 8-bit RGBA of the header's size
  bool Complete = false;   // the last row of the last pass has arrived
};

PngProgress& ProgressOf(png_structp png) { return *static_cast<PngProgress*>(png_get_progressive_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// After the header chunks: asks for 8-bit RGBA rows whatever the stored
// colour type (palettes and low-depth grey expanded, transparency colours
// turned into alpha, 16-bit samples rounded to 8 bits, opaque alpha added)
// and checks that this is what will come.
void OnInfo(png_structp png, png_infop info) {
  PngProgress& progress = ProgressOf(png);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  progress.Passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_image_width(png, info) != progress.Width || png_get_image_height(png, info) != progress.Height ||
      png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
      png_get_rowbytes(png, info) != std::size_t{progress.Width} * 4) {
    progress.WrongForm = true;
    png_error(png, "rows not in the asked-for form");
  }
}

// With interlace handling libpng calls this for every row in every pass;
// `row` is null for a row the pass leaves as it is.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  PngProgress& progress = ProgressOf(png);
  if (number >= progress.Height) return;
  if (row != nullptr) png_progressive_combine_row(png, progress.Rows[number], row);
  // libpng reads on after this, but inflates nothing more: it drops any
  // compressed data left once the rows are done. (Pausing it here would
  // corrupt its count of the bytes it holds.)
  if (pass == progress.Passes - 1 && number == progress.Height - 1) progress.Complete = true;
}

class PngReadStruct {
 public:
  PngReadStruct() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) {
      png_destroy_read_struct(png_ != nullptr ? &png_ : nullptr, nullptr, nullptr);
      throw std::bad_alloc();
    }
  }
  ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;
  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Hands libpng the whole file. It returns when the data run out; a failure
// after the last row (a damaged chunk after the image data) leaves the
// image whole, as reading only up to the last row would.
bool ProcessStep(png_structp png, png_infop info, std::span<const std::uint8_t> data, const PngProgress& progress) {
  if (setjmp(png_jmpbuf(png))) return progress.Complete;
  png_process_data(png, info, const_cast<png_bytep>(data.data()), data.size());
  return true;
}

std::uint32_t BigEndian32(ByteReader& r) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | r.U8();
  return v;
}

}  // namespace

PngImage DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  // The size comes from the header chunk, which must come first; it is
  // checked here so that the limit is known to hold before libpng starts.
  ByteReader header(data);
  if (std::memcmp(header.Bytes(sizeof kSignature).data(), kSignature, sizeof kSignature) != 0)
    throw DecodeError(DecodeFailure::Malformed, "not a PNG");
  const std::uint32_t ihdrLength = BigEndian32(header);
  const std::uint32_t ihdrType = BigEndian32(header);
  if (ihdrLength != 13 || ihdrType != 0x49484452) throw DecodeError(DecodeFailure::Malformed, "PNG without a header chunk");
  const std::uint32_t width = BigEndian32(header);
  const std::uint32_t height = BigEndian32(header);
  if (width == 0 || height == 0) throw DecodeError(DecodeFailure::Malformed, "empty PNG");
  if (std::uint64_t{width} * height > maxPixels) throw DecodeError(DecodeFailure::TooLarge, "PNG beyond the limit");

  const std::size_t rowBytes = std::size_t{width} * 4;
  std::vector<std::uint8_t> rgba(CheckedMul(rowBytes, height));
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = rgba.data() + y * rowBytes;

  PngReadStruct reader;
  png_structp png = reader.Png();
  png_infop info = reader.Info();
  PngProgress progress;
  progress.Rows = rows.data();
  progress.Width = width;
  progress.Height = height;
  png_set_progressive_read_fn(png, &progress, OnInfo, OnRow, nullptr);
  png_set_user_limits(png, width, height);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxKeptChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);

  if (!ProcessStep(png, info, data, progress)) {
    if (progress.WrongForm) throw DecodeError(DecodeFailure::Malformed, "PNG rows not in the asked-for form");
    throw DecodeError(DecodeFailure::Malformed, "PNG data rejected");
  }
  if (!progress.Complete) throw DecodeError(DecodeFailure::Truncated, "PNG data ends before its last row");

  PngImage image;
  image.Width = static_cast<std::int32_t>(width);
  image.Height = static_cast<std::int32_t>(height);
  image.Argb.resize(std::size_t{width} * height);
  ByteReader pixels(rgba);
  for (std::uint32_t& argb : image.Argb) {
    const std::uint32_t red = pixels.U8();
    const std::uint32_t green = pixels.U8();
    const std::uint32_t blue = pixels.U8();
    const std::uint32_t alpha = pixels.U8();
    argb = (alpha << 24) | (red << 16) | (green << 8) | blue;
  }
  return image;
}

}  // namespace pictures
