#include "metafile/MetafileBitmap.h"

#include <algorithm>

#include "pictures/ByteReader.h"
#include "pictures/DecodeError.h"
#include "pictures/DibReader.h"

namespace metafile {
namespace {

std::optional<TDib> Decode(const pictures::DibFormat& format, std::span<const std::uint8_t> bits,
                           TBudget& budget) {
  const auto w = static_cast<std::size_t>(format.Width);
  const auto h = static_cast<std::size_t>(format.Height);
  if (!budget.Charge(TBudgetPart::Pixels, pictures::CheckedMul(w, h)))
    throw pictures::DecodeError(pictures::DecodeFailure::TooLarge, "bitmaps too large");
  TDib dib;
  dib.Width = format.Width;
  dib.Height = format.Height;
  dib.BottomUp = !format.TopDown;
  dib.Pixels.resize(w * h);
  auto rowOf = [&](std::size_t stored) {
    return std::span(dib.Pixels).subspan((format.TopDown ? stored : h - 1 - stored) * w, w);
  };
  if (format.Compression == pictures::DibCompression::Rle8 || format.Compression == pictures::DibCompression::Rle4) {
    const std::vector<std::uint8_t> indices =
        pictures::DecodeDibRle(format, bits.first(std::min(bits.size(), pictures::DibRleInputBound(format))));
    for (std::size_t y = 0; y < h; ++y) {
      const std::span<pictures::TColor> row = rowOf(y);
      for (std::size_t x = 0; x < w; ++x) row[x] = format.Palette[indices[y * w + x]];
    }
    return dib;
  }
  if (pictures::CheckedMul(format.Stride, h) > bits.size())
    throw pictures::DecodeError(pictures::DecodeFailure::Truncated, "bitmap rows outside their record");
  for (std::size_t y = 0; y < h; ++y)
    pictures::DecodeDibRow(format, bits.subspan(y * format.Stride, format.Stride), rowOf(y));
  return dib;
}

// A bitmap GDI cannot read fails the call that draws it, and playback goes
// on with the next record; one beyond the budget fails the whole picture.
template <typename Read>
std::optional<TDib> Unless(Read read) {
  try {
    return read();
  } catch (const pictures::DecodeError& e) {
    if (e.Why == pictures::DecodeFailure::TooLarge) throw;
    return std::nullopt;
  }
}

}  // namespace

std::optional<TDib> ReadMetafileDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                    TBudget& budget) {
  return Unless([&] {
    pictures::ByteReader r(info);
    const pictures::DibFormat format = pictures::ReadDibHeader(r, info.size());
    return Decode(format, bits, budget);
  });
}

std::optional<TDib> ReadPackedDib(std::span<const std::uint8_t> dib, TBudget& budget) {
  return Unless([&] {
    pictures::ByteReader r(dib);
    const pictures::DibFormat format = pictures::ReadDibHeader(r, std::nullopt);
    if (format.PixelsAt > dib.size())
      throw pictures::DecodeError(pictures::DecodeFailure::Truncated, "bitmap rows outside their record");
    return Decode(format, dib.subspan(format.PixelsAt), budget);
  });
}

}  // namespace metafile
