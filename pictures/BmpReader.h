#pragma once
// The BMP file reader. A picture is checked whole at load (the headers,
// palette and masks, and that the file holds every row they promise) and
// read then: nothing is read from the file afterwards, so whatever becomes of
// the file, the bitmap stays what was loaded.
//
// Uncompressed rows are kept in memory as the file stores them and decoded
// when read. Of a picture larger than the kept corner only that corner is
// read, with a few positioned reads, and, for a preview, a thumbnail
// sampled from rows across the whole picture, so neither load time nor
// memory grows with the picture. RLE pictures are decoded whole at load.
#include <cstdint>
#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"

namespace pictures {

// The top-left corner kept of a larger uncompressed picture: all the program
// reads of one. The engine samples 30 x 30 pixels; the picture box shows its
// top-left corner one picture pixel to one device pixel, at most its design
// size of 64 x 67 pixels at the largest scale the window is drawn at (8
// device pixels a design pixel), 512 x 536. app/ checks both when it compiles.
inline constexpr std::int32_t kBmpKeptColumns = 512;
inline constexpr std::int32_t kBmpKeptRows = 536;
// The longest side of the thumbnail kept of such a picture: the open-picture
// dialog's preview shows a picture shrunk to at most 160 x 160 (qt/ checks it).
inline constexpr std::int32_t kBmpThumbnailSide = 160;

// Whether a picture larger than the kept corner also keeps a thumbnail. Only
// a preview shows one; the window shows and analyses the corner alone, and
// reading one costs a read of a row for each of its rows.
enum class TBmpThumbnail { Skip, Keep };

// Reads a BMP file. Throws DecodeError, or what the source throws.
std::unique_ptr<TBitmap> ReadBmpFile(const TByteSource& file, TBmpThumbnail thumbnail = TBmpThumbnail::Skip);

}  // namespace pictures
