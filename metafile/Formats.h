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

// The largest metafile read. Real drawings are far smaller. It bounds the
// number of records (at least 6 bytes each), not the memory their drawing
// takes: a record of a few bytes may stand for many points (a WMF region's
// rectangle of 4 bytes becomes five points of a clip) or pixels (a 1-bit
// bitmap's). The player's limits (MetafilePlayer.h) bound those.
inline constexpr std::size_t kMaxMetafileBytes = std::size_t{64} << 20;

// nesting: how deep in other metafiles' images this one is held.
std::unique_ptr<TMetafile> ReadEmf(std::span<const std::uint8_t> data, int nesting = 0);
std::unique_ptr<TMetafile> ReadWmf(std::span<const std::uint8_t> data);

// A picture's width or height in screen pixels, rounded as MulDiv rounds;
// a size beyond 32 bits is a damaged file.
std::int32_t ScreenPixels(double value);

// 8-bit text of a font's character set, as UTF-16.
std::u16string DecodeCharSetText(std::span<const std::uint8_t> bytes, std::uint8_t charSet);

}  // namespace metafile
