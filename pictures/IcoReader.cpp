#include "pictures/IcoReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "pictures/ByteReader.h"
#include "pictures/DecodeError.h"
#include "pictures/DibReader.h"
#include "pictures/PngDecode.h"

namespace pictures {
namespace {

constexpr std::size_t kDirectoryHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint16_t kIconType = 1;
// Images one directory lists: editors write a handful of sizes, so a longer
// list is a damaged count.
constexpr std::uint16_t kMaxEntries = 256;
// The most pixels of one icon image read: the format's own sizes end at 256 x
// 256, and no platform draws an icon beyond 1024 x 1024 (4 MiB decoded). Its
// sides are free within that: a strip of 2048 x 16 is read.
constexpr std::uint64_t kMaxIconPixels = std::uint64_t{1} << 20;
// The bytes of one entry read: a 32-bit DIB of 1 Mi pixels with its mask takes
// just over 4 MiB, and a PNG of that size at worst barely more.
constexpr std::uint32_t kMaxEntryBytes = std::uint32_t{8} << 20;
// The size the platform draws an icon at.
constexpr std::int32_t kStandardSide = 32;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Fail(DecodeFailure why, const char* detail) { throw DecodeError(why, detail); }

struct DirectoryEntry {
  IconEntryInfo Info;
  std::uint32_t Bytes = 0;
  std::uint32_t Offset = 0;
};

std::uint32_t Argb(TColor colour, std::uint32_t alpha) {
  const std::uint32_t red = colour & 0xFF;
  const std::uint32_t green = (colour >> 8) & 0xFF;
  const std::uint32_t blue = (colour >> 16) & 0xFF;
  return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// A DIB entry: the colour rows, then the AND mask, a 1-bit row per colour
// row (a set bit is a transparent pixel); the header's height counts both.
std::unique_ptr<TIcon> ReadDibEntry(std::span<const std::uint8_t> data) {
  ByteReader header(data);
  DibFormat format = ReadDibHeader(header, std::nullopt);
  if (format.Compression != DibCompression::None && format.Compression != DibCompression::Bitfields)
    Fail(DecodeFailure::Malformed, "compressed icon image");
  const std::int32_t width = format.Width;
  const std::int32_t height = format.Height / 2;
  if (height == 0) Fail(DecodeFailure::Malformed, "icon image without rows");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxIconPixels)
    Fail(DecodeFailure::TooLarge, "icon image beyond the limit");
  format.Height = height;

  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  ByteReader body(data);
  body.Seek(format.PixelsAt);
  ByteReader colour = body.Sub(CheckedMul(format.Stride, h));
  const std::size_t maskStride = (w + 31) / 32 * 4;
  const std::size_t maskBytes = maskStride * h;
  // A 32-bit image carries its own alpha; some writers then leave the mask out.
  const bool ownAlpha = format.BitCount == 32 && format.Alpha.Mask != 0;
  std::optional<ByteReader> mask;
  if (body.Remaining() >= maskBytes)
    mask = body.Sub(maskBytes);
  else if (!ownAlpha)
    Fail(DecodeFailure::Truncated, "icon image without its mask");

  std::vector<std::uint32_t> argb(w * h);
  std::vector<TColor> colours(w);
  std::vector<std::uint8_t> alpha(w);
  bool anyAlpha = false;
  for (std::size_t stored = 0; stored < h; ++stored) {
    const std::size_t y = format.TopDown ? stored : h - 1 - stored;
    DecodeDibRow(format, colour.Bytes(format.Stride), colours, alpha);
    for (std::size_t x = 0; x < w; ++x) {
      argb[y * w + x] = Argb(colours[x], ownAlpha ? alpha[x] : 255);
      anyAlpha = anyAlpha || alpha[x] != 0;
    }
  }
  // A 32-bit image whose alpha is zero throughout was written for displays
  // without alpha: the platform then draws it through its mask, as here.
  if (mask && (!ownAlpha || !anyAlpha)) {
    for (std::size_t stored = 0; stored < h; ++stored) {
      const std::size_t y = format.TopDown ? stored : h - 1 - stored;
      ByteReader bits = mask->Sub(maskStride);
      for (std::size_t x = 0; x < w; x += 8) {
        const unsigned byte = bits.U8();
        for (std::size_t k = 0; k < 8 && x + k < w; ++k) {
          std::uint32_t& pixel = argb[y * w + x + k];
          const bool transparent = ((byte >> (7 - k)) & 1) != 0;
          pixel = (pixel & 0x00FFFFFF) | (transparent ? 0u : 0xFF000000u);
        }
      }
    }
  }
  return std::make_unique<TIcon>(width, height, std::move(argb));
}

std::unique_ptr<TIcon> ReadPngEntry(std::span<const std::uint8_t> data) {
  PngImage image = DecodePng(data, kMaxIconPixels);
  return std::make_unique<TIcon>(image.Width, image.Height, std::move(image.Argb));
}

std::vector<DirectoryEntry> ReadDirectory(const TByteSource& file) {
  const std::uint64_t fileSize = file.Size();
  const std::vector<std::uint8_t> head = file.Read(0, kDirectoryHeaderBytes);
  ByteReader r(head);
  if (r.U16() != 0) Fail(DecodeFailure::Malformed, "reserved field not zero");
  if (r.U16() != kIconType) Fail(DecodeFailure::Malformed, "not an icon directory");
  const std::uint16_t count = r.U16();
  if (count == 0) Fail(DecodeFailure::Malformed, "icon without images");
  if (count > kMaxEntries) Fail(DecodeFailure::Malformed, "image count beyond the limit");

  const std::size_t directoryEnd = kDirectoryHeaderBytes + kEntryBytes * count;
  const std::vector<std::uint8_t> directory = file.Read(kDirectoryHeaderBytes, kEntryBytes * count);
  ByteReader d(directory);
  std::vector<DirectoryEntry> entries(count);
  for (DirectoryEntry& e : entries) {
    ByteReader fields = d.Sub(kEntryBytes);
    const std::uint8_t width = fields.U8();
    const std::uint8_t height = fields.U8();
    const std::uint8_t colourCount = fields.U8();
    fields.Skip(1);  // reserved
    fields.Skip(2);  // planes: writers put 0 or 1 here
    const std::uint16_t bitCount = fields.U16();
    e.Bytes = fields.U32();
    e.Offset = fields.U32();
    e.Info.Width = width == 0 ? 256 : width;
    e.Info.Height = height == 0 ? 256 : height;
    // Writers that leave the bit count out give the number of colours.
    e.Info.BitCount = bitCount;
    if (bitCount == 0 && colourCount != 0) {
      while ((1u << e.Info.BitCount) < colourCount) ++e.Info.BitCount;
    }
  }
  // The directory is whole; now where its entries point.
  for (const DirectoryEntry& e : entries) {
    if (e.Bytes == 0) Fail(DecodeFailure::Malformed, "empty icon image");
    if (e.Offset < directoryEnd) Fail(DecodeFailure::Malformed, "icon image inside the directory");
    if (std::uint64_t{e.Offset} + e.Bytes > fileSize) Fail(DecodeFailure::Truncated, "icon image past the end");
  }
  return entries;
}

std::unique_ptr<TIcon> ReadEntry(const TByteSource& file, const DirectoryEntry& entry) {
  if (entry.Bytes > kMaxEntryBytes) Fail(DecodeFailure::TooLarge, "icon image beyond the limit");
  const std::vector<std::uint8_t> data = file.Read(entry.Offset, entry.Bytes);
  if (data.size() != entry.Bytes) Fail(DecodeFailure::Truncated, "icon image past the end");
  ByteReader start(data);
  const bool png = start.Remaining() >= sizeof kPngSignature &&
                   std::memcmp(start.Bytes(sizeof kPngSignature).data(), kPngSignature, sizeof kPngSignature) == 0;
  return png ? ReadPngEntry(data) : ReadDibEntry(data);
}

std::vector<IconEntryInfo> Infos(const std::vector<DirectoryEntry>& entries) {
  std::vector<IconEntryInfo> infos;
  infos.reserve(entries.size());
  for (const DirectoryEntry& e : entries) infos.push_back(e.Info);
  return infos;
}

}  // namespace

std::size_t ChooseIconEntry(std::span<const IconEntryInfo> entries) {
  std::size_t best = 0;
  std::int64_t bestDistance = INT64_MAX;
  std::uint32_t bestBits = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IconEntryInfo& e = entries[i];
    const std::int64_t distance = std::abs(std::int64_t{e.Width} - kStandardSide) +
                                  std::abs(std::int64_t{e.Height} - kStandardSide);
    if (distance < bestDistance || (distance == bestDistance && e.BitCount > bestBits)) {
      best = i;
      bestDistance = distance;
      bestBits = e.BitCount;
    }
  }
  return best;
}

std::vector<IconEntryInfo> ReadIcoDirectory(const TByteSource& file) { return Infos(ReadDirectory(file)); }

std::unique_ptr<TIcon> ReadIcoEntry(const TByteSource& file, std::size_t index) {
  const std::vector<DirectoryEntry> entries = ReadDirectory(file);
  if (index >= entries.size()) Fail(DecodeFailure::Malformed, "no such icon image");
  return ReadEntry(file, entries[index]);
}

std::unique_ptr<TIcon> ReadIcoFile(const TByteSource& file) {
  const std::vector<DirectoryEntry> entries = ReadDirectory(file);
  return ReadEntry(file, entries[ChooseIconEntry(Infos(entries))]);
}

}  // namespace pictures
