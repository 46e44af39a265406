// BMP files as the common image converters write them by default, read
// through the picture loader the window uses and compared pixel by pixel
// with the references beside them. Both are RLE8 with widths that are not a
// multiple of 4, and their runs cover each row's padding.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "runtime/components/Picture.h"
#include "tests/TestSupport.h"
#include "tests/pictures/PngReference.h"

namespace {

using testing_support::ReadPngReference;
using testing_support::RgbaImage;
using testing_support::TestData;

struct Written {
  const char* File;
  std::int32_t Width, Height;
};
void PrintTo(const Written& c, std::ostream* os) { *os << c.File; }

const Written kWritten[] = {
    {"gm-rle8-grey-45x17", 45, 17},
    {"im-rle8-palette-29x23", 29, 23},
};

class WriterFile : public ::testing::TestWithParam<Written> {};

TEST_P(WriterFile, EqualsItsReference) {
  const Written& c = GetParam();
  const std::string stem = TestData(std::string("writers/") + c.File);
  std::unique_ptr<pictures::TGraphic> graphic;
  ASSERT_NO_THROW(graphic = rt::LoadGraphicFromFile(stem + ".bmp"));
  ASSERT_EQ(graphic->Kind(), pictures::TGraphicKind::Bitmap);
  const auto& bitmap = static_cast<const pictures::TBitmap&>(*graphic);
  const RgbaImage ref = ReadPngReference(stem + ".ref.png");
  ASSERT_EQ(bitmap.Width(), c.Width);
  ASSERT_EQ(bitmap.Height(), c.Height);
  ASSERT_EQ(ref.Width, c.Width);
  ASSERT_EQ(ref.Height, c.Height);
  std::vector<pictures::TColor> row(static_cast<std::size_t>(c.Width));
  for (std::int32_t y = 0; y < c.Height; ++y) {
    bitmap.ReadRow(y, 0, row);
    for (std::int32_t x = 0; x < c.Width; ++x) {
      ASSERT_EQ(bitmap.GetPixel(x, y), ref.Colour(x, y)) << x << "," << y;
      ASSERT_EQ(row[static_cast<std::size_t>(x)], ref.Colour(x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Converters, WriterFile, ::testing::ValuesIn(kWritten),
                         [](const ::testing::TestParamInfo<Written>& info) {
                           std::string name = info.param.File;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
