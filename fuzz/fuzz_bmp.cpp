// The BMP reader on any bytes, read as for a preview: it refuses them with a
// DecodeError or gives a bitmap whose every pixel read then works, inside the
// kept corner and out, and whose thumbnail is a picture of the whole.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "pictures/ByteSource.h"
#include "pictures/DecodeError.h"

namespace {

std::uint32_t Sum(const pictures::TBitmap& bitmap) {
  const std::int32_t w = bitmap.Width();
  const std::int32_t h = bitmap.Height();
  std::uint32_t sum = 0;
  for (std::int32_t x = -1; x <= 30; ++x)
    for (std::int32_t y = -1; y <= 30; ++y) sum += bitmap.GetPixel(x, y);
  sum += bitmap.GetPixel(w - 1, h - 1) + bitmap.GetPixel(w, h);
  sum += bitmap.GetPixel(bitmap.KeptWidth() - 1, bitmap.KeptHeight() - 1);
  std::vector<pictures::TColor> row(static_cast<std::size_t>(bitmap.KeptWidth()) + 2);
  for (std::int32_t y : {0, h / 2, h - 1, bitmap.KeptHeight() - 1}) {
    bitmap.ReadRow(y, -1, row);
    for (pictures::TColor c : row) sum += c;
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictures::TMemorySource file(std::span(data, size));
  std::unique_ptr<pictures::TBitmap> bitmap;
  try {
    bitmap = pictures::ReadBmpFile(file, pictures::TBmpThumbnail::Keep);
  } catch (const pictures::DecodeError&) {
    return 0;
  }
  // Past the load nothing may fail: the bitmap holds what it read.
  const pictures::TBitmap* thumbnail = bitmap->Thumbnail();
  if (thumbnail == nullptr || bitmap->KeptWidth() > bitmap->Width() || bitmap->KeptHeight() > bitmap->Height() ||
      thumbnail->Width() > bitmap->Width() || thumbnail->Height() > bitmap->Height() || thumbnail->Width() < 1 ||
      thumbnail->Height() < 1 || thumbnail->Thumbnail() != thumbnail)
    std::abort();
  volatile std::uint32_t sink = Sum(*bitmap) + Sum(*thumbnail);
  (void)sink;
  return 0;
}
