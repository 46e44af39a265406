#pragma once
// PNG files built in the tests and benchmarks, chunk by chunk, and icons
// that hold one: real pixels in either storage order, and compressed data
// that goes on after the rows, as a decompression bomb does.
#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

struct PngFields {
  std::uint32_t Width = 1;
  std::uint32_t Height = 1;
  int BitDepth = 8;  // 8 or 16; the colour type is RGBA
  bool Interlaced = false;
};

// 0xAARRGGBB, the icon's pixel.
using ArgbFunction = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

// The image data the rows take before compression: a filter byte and the
// samples of every row of every pass.
std::uint64_t PngImageBytes(const PngFields& fields);
// That image data, unfiltered, for the given pixels (Adam7 passes when
// interlaced; a 16-bit sample is the 8-bit value times 257).
std::string PngImageData(const PngFields& fields, const ArgbFunction& argb);

// A zlib stream of `data` followed by `zeros` zero bytes. The zeros cost
// about a kilobyte a mebibyte, however many there are.
std::string DeflateWithZeros(const std::string& data, std::uint64_t zeros);

// A PNG: the header chunk, the stream in IDAT chunks of at most 64 KiB, IEND.
std::string PngFile(const PngFields& fields, const std::string& zlibStream);

// An icon of one entry holding these bytes, listed as 256 x 256.
std::string IconOfPng(const std::string& png);

// The icon of a side x side 16-bit interlaced PNG whose rows are all zero
// and whose stream goes on with deflated zeros until the entry takes
// `entryBytes`: about a thousand times that to inflate after the last row.
std::string PngBombIcon(std::uint32_t side, std::size_t entryBytes);

}  // namespace testing_support
