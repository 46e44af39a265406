#include "pictures/BmpReader.h"

#include <algorithm>
#include <array>

#include "pictures/ByteReader.h"
#include "pictures/DecodeError.h"
#include "pictures/DibReader.h"

namespace pictures {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
// The most the headers, masks and the read part of the palette can take:
// the V5 header, four masks and 256 four-byte entries.
constexpr std::size_t kHeadBytes = kFileHeaderBytes + 124 + 16 + 256 * 4;
// The kept rows are read several in one read, at most this many bytes, when
// the columns not kept between them are few; otherwise one read a row.
constexpr std::size_t kRowsReadBytes = std::size_t{1} << 20;
// A thumbnail's row is read from the file in pieces of at most this size,
// so that a very wide row needs no buffer of its own size.
constexpr std::size_t kThumbnailReadBytes = std::size_t{64} << 10;

void ReadExactly(const TByteSource& file, std::uint64_t at, std::span<std::uint8_t> out) {
  if (file.ReadAt(at, out) != out.size()) throw DecodeError(DecodeFailure::Truncated, "file shorter than its rows");
}

// The top rows of an uncompressed picture, their first columns as the file
// stores them, top row first; decoded when read.
class TStoredRows final : public TBitmapPixels {
 public:
  TStoredRows(DibFormat format, std::size_t rowBytes, std::vector<std::uint8_t> bytes)
      : format_(std::move(format)), rowBytes_(rowBytes), bytes_(std::move(bytes)) {}

  TColor Pixel(std::int32_t x, std::int32_t y) const override {
    TColor colour;
    DecodeDibPixels(format_, RowBytes(y), static_cast<std::size_t>(x), std::span<TColor>(&colour, 1));
    return colour;
  }
  void Row(std::int32_t y, std::int32_t x0, std::span<TColor> out) const override {
    DecodeDibPixels(format_, RowBytes(y), static_cast<std::size_t>(x0), out);
  }

 private:
  std::span<const std::uint8_t> RowBytes(std::int32_t y) const {
    return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(y) * rowBytes_, rowBytes_);
  }
  DibFormat format_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> bytes_;
};

// Where stored row `stored` (0 the first in the file) starts.
std::uint64_t StoredRowAt(const DibFormat& f, std::uint64_t pixelsAt, std::size_t stored) {
  return pixelsAt + std::uint64_t{stored} * f.Stride;
}

// The first `columns` columns of the top `rows` rows, as stored.
std::unique_ptr<TStoredRows> ReadTopRows(const TByteSource& file, const DibFormat& f, std::uint64_t pixelsAt,
                                         std::int32_t columns, std::int32_t rows) {
  const std::uint64_t columnBits = std::uint64_t{static_cast<std::uint32_t>(columns)} * f.BitCount;
  const auto rowBytes = static_cast<std::size_t>((columnBits + 7) / 8);
  const auto count = static_cast<std::size_t>(rows);
  const auto height = static_cast<std::size_t>(f.Height);
  std::vector<std::uint8_t> bytes(CheckedMul(rowBytes, count));
  // The top rows lie together in the file: the first stored ones of a
  // top-down picture, the last ones of a bottom-up picture.
  const std::size_t first = f.TopDown ? 0 : height - count;
  const std::size_t perRead = f.Stride <= 2 * rowBytes ? std::max<std::size_t>(1, kRowsReadBytes / f.Stride) : 1;
  std::vector<std::uint8_t> scratch;
  for (std::size_t stored = first; stored < first + count;) {
    const std::size_t n = std::min(perRead, first + count - stored);
    auto rowOf = [&](std::size_t s) {
      const std::size_t y = f.TopDown ? s : height - 1 - s;
      return std::span<std::uint8_t>(bytes).subspan(y * rowBytes, rowBytes);
    };
    if (n == 1) {
      ReadExactly(file, StoredRowAt(f, pixelsAt, stored), rowOf(stored));
    } else {
      scratch.resize((n - 1) * f.Stride + rowBytes);
      ReadExactly(file, StoredRowAt(f, pixelsAt, stored), scratch);
      for (std::size_t i = 0; i < n; ++i)
        std::copy_n(scratch.begin() + static_cast<std::ptrdiff_t>(i * f.Stride), rowBytes, rowOf(stored + i).begin());
    }
    stored += n;
  }
  return std::make_unique<TStoredRows>(f, rowBytes, std::move(bytes));
}

// The thumbnail's size: the picture's proportions within kBmpThumbnailSide,
// never larger than the picture, at least one pixel a side.
std::pair<std::int32_t, std::int32_t> ThumbnailSize(std::int32_t width, std::int32_t height) {
  const std::int64_t w = width, h = height, side = kBmpThumbnailSide;
  if (w <= side && h <= side) return {width, height};
  if (w >= h) return {kBmpThumbnailSide, static_cast<std::int32_t>(std::max<std::int64_t>(1, (h * side + w / 2) / w))};
  return {static_cast<std::int32_t>(std::max<std::int64_t>(1, (w * side + h / 2) / h)), kBmpThumbnailSide};
}

// The whole picture sampled into a thumbnail, one positioned read (or a few,
// for a very wide row) for each of its rows: pixel (i, j) is the picture's
// pixel (i * width / its width, j * height / its height).
std::unique_ptr<TBitmap> ReadThumbnail(const TByteSource& file, const DibFormat& f, std::uint64_t pixelsAt) {
  const auto [columns, rows] = ThumbnailSize(f.Width, f.Height);
  const std::uint64_t width = static_cast<std::uint64_t>(f.Width), height = static_cast<std::uint64_t>(f.Height);
  const std::uint64_t rowUsed = (width * f.BitCount + 7) / 8;  // the bytes of a row that hold pixels
  std::vector<TColor> pixels(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  std::vector<std::uint8_t> window;
  for (std::int32_t j = 0; j < rows; ++j) {
    const std::uint64_t y = static_cast<std::uint64_t>(j) * height / static_cast<std::uint64_t>(rows);
    const std::uint64_t rowAt = StoredRowAt(f, pixelsAt, static_cast<std::size_t>(f.TopDown ? y : height - 1 - y));
    std::uint64_t windowFrom = 0;
    window.clear();
    for (std::int32_t i = 0; i < columns; ++i) {
      const std::uint64_t x = static_cast<std::uint64_t>(i) * width / static_cast<std::uint64_t>(columns);
      const std::uint64_t from = x * f.BitCount / 8;  // the byte column x starts in
      const std::uint64_t to = ((x + 1) * f.BitCount + 7) / 8;
      // x only grows along the row, so the window only moves on.
      if (to > windowFrom + window.size()) {
        windowFrom = from;
        window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kThumbnailReadBytes, rowUsed - from)));
        ReadExactly(file, rowAt + from, window);
      }
      // The window starts where a column starts: x is this many columns into it.
      const std::uint64_t into = x - windowFrom * 8 / f.BitCount;
      DecodeDibPixels(f, window, static_cast<std::size_t>(into),
                      std::span<TColor>(pixels).subspan(
                          static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(i), 1));
    }
  }
  return TBitmap::FromPixels(columns, rows, std::move(pixels));
}

// An RLE picture, decoded at load into palette indices.
class TIndexedRows final : public TBitmapPixels {
 public:
  TIndexedRows(const DibFormat& format, std::vector<std::uint8_t> indices)
      : width_(static_cast<std::size_t>(format.Width)),
        height_(format.Height),
        palette_(format.Palette),
        indices_(std::move(indices)) {}

  TColor Pixel(std::int32_t x, std::int32_t y) const override {
    return palette_[indices_[Stored(y) + static_cast<std::size_t>(x)]];
  }
  void Row(std::int32_t y, std::int32_t x0, std::span<TColor> out) const override {
    const std::uint8_t* from = indices_.data() + Stored(y) + static_cast<std::size_t>(x0);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = palette_[from[i]];
  }

 private:
  // Compressed rows are stored bottom-up.
  std::size_t Stored(std::int32_t y) const { return static_cast<std::size_t>(height_ - 1 - y) * width_; }
  std::size_t width_;
  std::int32_t height_;
  std::array<TColor, 256> palette_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace

std::unique_ptr<TBitmap> ReadBmpFile(const TByteSource& file, TBmpThumbnail thumbnail) {
  const std::uint64_t fileSize = file.Size();
  const std::vector<std::uint8_t> head = file.Read(0, kHeadBytes);
  ByteReader r(head);
  if (r.U16() != kSignature) throw DecodeError(DecodeFailure::Malformed, "not a BMP file");
  r.Skip(8);  // the file size and two reserved fields: writers fill them carelessly
  const std::uint32_t pixelsAt = r.U32();
  if (pixelsAt < kFileHeaderBytes) throw DecodeError(DecodeFailure::Malformed, "pixel data inside the headers");
  ByteReader dib(std::span<const std::uint8_t>(head).subspan(kFileHeaderBytes));
  const DibFormat format = ReadDibHeader(dib, pixelsAt - kFileHeaderBytes);
  const std::int32_t width = format.Width;
  const std::int32_t height = format.Height;

  if (format.Compression == DibCompression::Rle8 || format.Compression == DibCompression::Rle4) {
    if (pixelsAt > fileSize) throw DecodeError(DecodeFailure::Truncated, "pixel data past the end");
    const std::uint64_t available = fileSize - pixelsAt;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(available, DibRleInputBound(format)));
    const std::vector<std::uint8_t> data = file.Read(pixelsAt, take);
    if (data.size() != take) throw DecodeError(DecodeFailure::Truncated, "file shorter than its size");
    std::vector<std::uint8_t> indices = DecodeDibRle(format, data);
    return TBitmap::FromSource(width, height, std::make_unique<TIndexedRows>(format, std::move(indices)));
  }

  // Every row the header promises must be in the file, though only the kept
  // ones are read.
  const std::uint64_t rowsEnd =
      std::uint64_t{pixelsAt} + static_cast<std::uint64_t>(format.Stride) * static_cast<std::uint64_t>(height);
  if (rowsEnd > fileSize) throw DecodeError(DecodeFailure::Truncated, "file shorter than its rows");
  const std::int32_t keptWidth = std::min(width, kBmpKeptColumns);
  const std::int32_t keptHeight = std::min(height, kBmpKeptRows);
  std::unique_ptr<TStoredRows> rows = ReadTopRows(file, format, pixelsAt, keptWidth, keptHeight);
  if (keptWidth == width && keptHeight == height) return TBitmap::FromSource(width, height, std::move(rows));
  return TBitmap::FromCorner(width, height, keptWidth, keptHeight, std::move(rows),
                             thumbnail == TBmpThumbnail::Keep ? ReadThumbnail(file, format, pixelsAt) : nullptr);
}

}  // namespace pictures
