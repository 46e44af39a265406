#include "pictures/BmpReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pictures/ByteReader.h"
#include "pictures/DecodeError.h"
#include "pictures/DibReader.h"
#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
// The most the headers, masks and the read part of the palette can take:
// the V5 header, four masks and 256 four-byte entries.
constexpr std::size_t kHeadBytes = kFileHeaderBytes + 124 + 16 + 256 * 4;
// Decoded rows are cached by row number, one line per slot: a picture's rows
// y and y + kLines share a slot. The engine's 30 x 30 corner and a drawn
// corner of up to 64 rows stay in the cache.
constexpr std::size_t kLines = 64;
// A line holds its pixels in column chunks of this width, decoded when first
// read: reading a corner reads and decodes a corner, not whole rows. A
// multiple of 8 puts every chunk's first pixel on a byte boundary at any bit
// count.
constexpr std::size_t kChunkColumns = 64;
// Decoded bytes the cache holds at most; past it the other lines are dropped.
// Only whole rows of very wide pictures come near it.
constexpr std::size_t kCacheBytes = std::size_t{4} << 20;

// The rows of an uncompressed picture, read from the file when first asked for.
class TFileRows final : public TBitmapPixels {
 public:
  TFileRows(TFile file, DibFormat format, std::uint64_t pixelsAt)
      : file_(std::move(file)),
        format_(std::move(format)),
        pixelsAt_(pixelsAt),
        width_(static_cast<std::size_t>(format_.Width)),
        chunks_((width_ + kChunkColumns - 1) / kChunkColumns) {}

  TColor Pixel(std::int32_t x, std::int32_t y) const override {
    Line& line = Find(y);
    const std::size_t chunk = static_cast<std::size_t>(x) / kChunkColumns;
    if (!line.Chunks[chunk]) Decode(line, chunk, chunk + 1);
    return line.Chunks[chunk][static_cast<std::size_t>(x) % kChunkColumns];
  }

  void Row(std::int32_t y, std::int32_t x0, std::span<TColor> out) const override {
    if (out.empty()) return;
    Line& line = Find(y);
    const auto first = static_cast<std::size_t>(x0);
    const std::size_t last = first + out.size();
    // The chunks of the span not decoded yet, from the first to the last of
    // them, come in one read.
    std::size_t from = first / kChunkColumns;
    std::size_t to = (last - 1) / kChunkColumns + 1;
    while (from < to && line.Chunks[from]) ++from;
    while (to > from && line.Chunks[to - 1]) --to;
    if (from < to) Decode(line, from, to);
    for (std::size_t x = first; x < last;) {
      const std::size_t at = x % kChunkColumns;
      const std::size_t n = std::min(kChunkColumns - at, last - x);
      std::memcpy(out.data() + (x - first), line.Chunks[x / kChunkColumns].get() + at, n * sizeof(TColor));
      x += n;
    }
  }

 private:
  struct Line {
    std::int32_t Y = -1;
    std::vector<std::unique_ptr<TColor[]>> Chunks;  // null until decoded
  };

  Line& Find(std::int32_t y) const {
    Line& line = lines_[static_cast<std::size_t>(y) % kLines];
    if (line.Y != y) {
      Drop(line);
      line.Chunks.resize(chunks_);
      line.Y = y;
    }
    return line;
  }

  void Drop(Line& line) const {
    for (auto& chunk : line.Chunks) {
      if (chunk) cachedBytes_ -= kChunkColumns * sizeof(TColor);
      chunk.reset();
    }
    line.Y = -1;
  }

  // Reads chunks [from, to) of the line's stored row from the file and
  // decodes those not decoded yet.
  void Decode(Line& line, std::size_t from, std::size_t to) const {
    const std::size_t bytesNeeded = (to - from) * kChunkColumns * sizeof(TColor);
    if (cachedBytes_ + bytesNeeded > kCacheBytes)
      for (Line& other : lines_)
        if (&other != &line) Drop(other);
    const std::size_t x0 = from * kChunkColumns;
    const std::size_t x1 = std::min(to * kChunkColumns, width_);
    const std::uint64_t bits = format_.BitCount;
    const std::uint64_t b0 = x0 * bits / 8;
    const std::uint64_t b1 = (x1 * bits + 7) / 8;
    const std::size_t stored = format_.TopDown ? static_cast<std::size_t>(line.Y)
                                               : static_cast<std::size_t>(format_.Height - 1 - line.Y);
    scratch_.resize(static_cast<std::size_t>(b1 - b0));
    const std::uint64_t at = pixelsAt_ + static_cast<std::uint64_t>(stored) * format_.Stride + b0;
    if (file_.ReadAt(at, scratch_) != scratch_.size()) throw Exception(Text(TextId::InvalidBitmap));
    for (std::size_t c = from; c < to; ++c) {
      if (line.Chunks[c]) continue;
      const std::size_t cx = c * kChunkColumns;
      auto pixels = std::make_unique_for_overwrite<TColor[]>(kChunkColumns);
      DecodeDibPixels(format_, scratch_, cx - x0, std::span<TColor>(pixels.get(), std::min(kChunkColumns, width_ - cx)));
      line.Chunks[c] = std::move(pixels);
      cachedBytes_ += kChunkColumns * sizeof(TColor);
    }
  }

  TFile file_;
  DibFormat format_;
  std::uint64_t pixelsAt_;
  std::size_t width_;
  std::size_t chunks_;
  mutable std::array<Line, kLines> lines_;
  mutable std::size_t cachedBytes_ = 0;
  mutable std::vector<std::uint8_t> scratch_;  // stored bytes of the last read
};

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

std::unique_ptr<TBitmap> ReadBmpFile(TFile&& file) {
  const std::uint64_t fileSize = file.Size();
  const std::vector<std::uint8_t> head = file.Read(0, kHeadBytes);
  ByteReader r(head);
  if (r.U16() != kSignature) throw DecodeError(DecodeFailure::Malformed, "not a BMP file");
  r.Skip(8);  // the file size and two reserved fields: writers fill them carelessly
  const std::uint32_t pixelsAt = r.U32();
  if (pixelsAt < kFileHeaderBytes) throw DecodeError(DecodeFailure::Malformed, "pixel data inside the headers");
  ByteReader dib(std::span<const std::uint8_t>(head).subspan(kFileHeaderBytes));
  DibFormat format = ReadDibHeader(dib, pixelsAt - kFileHeaderBytes);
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

  // Every row the header promises must be in the file now; a row read later
  // that is no longer there is an error of that read.
  const std::uint64_t rowsEnd =
      std::uint64_t{pixelsAt} + static_cast<std::uint64_t>(format.Stride) * static_cast<std::uint64_t>(height);
  if (rowsEnd > fileSize) throw DecodeError(DecodeFailure::Truncated, "file shorter than its rows");
  return TBitmap::FromSource(width, height, std::make_unique<TFileRows>(std::move(file), std::move(format), pixelsAt));
}

std::unique_ptr<TBitmap> ReadBmpFile(const TFile& file) { return ReadBmpFile(TFile::Open(file.Path())); }

}  // namespace rt
