// The BMP reader on any bytes: it refuses them with a DecodeError or gives a
// bitmap whose every pixel read then works. Reading the pixels matters: rows
// of uncompressed pictures are only decoded when read.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "pictures/DecodeError.h"
#include "runtime/text/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzFile input(data, size);
  std::unique_ptr<rt::TBitmap> bitmap;
  try {
    bitmap = rt::ReadBmpFile(rt::TFile::Open(input.Path()));
  } catch (const rt::DecodeError&) {
    return 0;
  }
  // Past the load nothing may fail: the file holds every row it promised.
  const std::int32_t w = bitmap->Width();
  const std::int32_t h = bitmap->Height();
  std::uint32_t sum = 0;
  for (std::int32_t x = -1; x <= 30; ++x)
    for (std::int32_t y = -1; y <= 30; ++y) sum += bitmap->GetPixel(x, y);
  sum += bitmap->GetPixel(w - 1, h - 1) + bitmap->GetPixel(w, h);
  std::vector<rt::TColor> row(static_cast<std::size_t>(w) + 2);
  for (std::int32_t y : {0, h / 2, h - 1}) {
    bitmap->ReadRow(y, -1, row);
    for (rt::TColor c : row) sum += c;
  }
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
