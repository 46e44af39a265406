#pragma once
// The icon file reader. An icon file (directory type 1) lists one or more
// images of the same picture in several sizes, each a DIB with an AND mask or
// a PNG; the picture box shows one of them (see ChooseIconEntry). Cursors
// (type 2) are not icons.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pictures/ByteSource.h"
#include "pictures/Icon.h"

namespace pictures {

// One directory entry, as far as the choice of entry needs it.
struct IconEntryInfo {
  std::int32_t Width = 0;   // the directory's 0 means 256
  std::int32_t Height = 0;
  std::uint32_t BitCount = 0;
};

// The index of the entry the picture box shows. The platform draws an icon
// at its standard size, 32 x 32, and picks the image it draws the way its icon
// lookup does: the one whose size is nearest to 32 x 32 (least sum of the
// width and height differences), among those the one with most colours, and
// among those the first listed. The shown picture is then what the platform
// would show, and no larger image has to be decoded than the one drawn.
std::size_t ChooseIconEntry(std::span<const IconEntryInfo> entries);

// The entries of an icon file's directory, checked: a type-1 directory with
// at least one entry, every entry's data inside the file and after the
// directory. Throws DecodeError.
std::vector<IconEntryInfo> ReadIcoDirectory(const TByteSource& file);

// Reads entry `index` (< the directory's count) of an icon file: a DIB with
// its AND mask or a PNG. Throws DecodeError.
std::unique_ptr<TIcon> ReadIcoEntry(const TByteSource& file, std::size_t index);

// Reads an icon file into its chosen entry. Throws DecodeError.
std::unique_ptr<TIcon> ReadIcoFile(const TByteSource& file);

}  // namespace pictures
