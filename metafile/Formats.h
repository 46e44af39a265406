#pragma once
// What the EMF and WMF readers share besides the player: the entry of each
// format, the picture size rule and the decoding of 8-bit text. Private to
// this folder; the rest of the program reads metafiles through
// MetafileReader.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "metafile/Metafile.h"

namespace metafile {

// The largest metafile read. Real drawings are far smaller. The display list
// takes memory in proportion to the file: 36 bytes a record and 16 a point,
// so five times the 14 bytes of a WMF rectangle, seven times the 10 of a WMF
// line, and at most a little over twelve times the 22 of a WMF pie, whose
// whole ellipse becomes fourteen points of Bézier curves. It also bounds
// the number of records: at least 6 bytes each.
inline constexpr std::size_t kMaxMetafileBytes = std::size_t{64} << 20;

std::unique_ptr<TMetafile> ReadEmf(std::span<const std::uint8_t> data);
std::unique_ptr<TMetafile> ReadWmf(std::span<const std::uint8_t> data);

// A picture's width or height in screen pixels, rounded as MulDiv rounds;
// a size beyond 32 bits is a damaged file.
std::int32_t ScreenPixels(double value);

// 8-bit text of a font's character set, as UTF-16.
std::u16string DecodeCharSetText(std::span<const std::uint8_t> bytes, std::uint8_t charSet);

}  // namespace metafile
