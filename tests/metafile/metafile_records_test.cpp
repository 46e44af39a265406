// The records that real writers use for photos, gradients, clips and text,
// each in a small file of its own, drawn as the picture box draws them: a
// case for each record that was once skipped or drawn wrong.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "metafile/RecordTypes.h"
#include "metafile/Metafile.h"
#include "metafile/MetafileReader.h"
#include "qt/pictures/PictureDrawing.h"
#include "tests/metafile/MetafileBuilder.h"

namespace {

using testing_support::EmfFile;
using testing_support::Hi;
using testing_support::Lo;
using testing_support::WmfFile;

const QColor kGround(128, 128, 128);
constexpr std::int32_t kNullPen = static_cast<std::int32_t>(0x80000008);
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;

// A 2 x 2 24-bit DIB, bottom-up: the top row red and white, the bottom row
// blue and green. Its 40-byte header, then its 16 bytes of rows.
std::vector<std::uint8_t> Dib() {
  std::vector<std::uint8_t> b;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (std::uint32_t v : {40u, 2u, 2u, 1u | (24u << 16), 0u, 16u, 0u, 0u, 0u, 0u}) put32(v);
  for (std::uint8_t v : {0xFF, 0, 0, 0, 0xFF, 0, 0, 0}) b.push_back(v);           // blue, green
  for (std::uint8_t v : {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) b.push_back(v);     // red, white
  return b;
}
std::vector<std::int32_t> Words32(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < bytes.size(); i += 4)
    out.push_back(static_cast<std::int32_t>(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                                            (static_cast<std::uint32_t>(bytes[i + 3]) << 24)));
  return out;
}
std::vector<std::int16_t> Words16(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < bytes.size(); i += 2) out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

// EMF: a red brush and no pen, selected.
EmfFile& RedBrushNoPen(EmfFile& e) {
  return e.Record(metafile::EMR_SELECTOBJECT, {kNullPen}).Record(metafile::EMR_CREATEBRUSHINDIRECT, {1, 0, kRed, 0}).Record(metafile::EMR_SELECTOBJECT, {1});
}

struct RecordCase {
  const char* Name;
  bool Emf;
  std::function<std::string()> File;
  // Points of the 100 x 100 picture box and what each must show.
  std::vector<std::pair<QPoint, std::function<bool(QColor)>>> Expect;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.Name; }

bool IsRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool IsGreen(QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }
bool IsBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }
bool IsWhite(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }
bool IsGround(QColor c) { return c == kGround; }
bool IsDark(QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }

QImage Drawn(const RecordCase& c) {
  const std::string bytes = c.File();
  const std::unique_ptr<metafile::TMetafile> metafile =
      metafile::ReadMetafile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                             c.Emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows);
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(kGround);
  QPainter painter(&image);
  qtface::DrawPictureCorner(painter, *metafile, QSize(100, 100), 1.0);
  return image;
}

// The default EMF maps 100 logical units onto 94 pixels (25 mm at 96 dpi).
const RecordCase kRecordCases[] = {
    {"StretchDIBitsDrawsThePhoto", true,
     [] {
       const std::vector<std::uint8_t> dib = Dib();
       std::vector<std::int32_t> p = {0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100};
       const std::vector<std::int32_t> bits = Words32(dib);
       p.insert(p.end(), bits.begin(), bits.end());
       return EmfFile().Record(metafile::EMR_STRETCHDIBITS, p).Bytes();
     },
     {{{20, 20}, IsRed}, {{70, 20}, IsWhite}, {{20, 70}, IsBlue}, {{70, 70}, IsGreen}}},
    {"BitBltPatCopyFillsWithTheBrush", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       // EMR_BITBLT without a source: bounds, destination, PATCOPY, the rest zero.
       std::vector<std::int32_t> p = {0, 0, 49, 49, 0, 0, 50, 50, 0x00F00021};
       p.resize(23, 0);
       return e.Record(metafile::EMR_BITBLT, p).Bytes();
     },
     {{{20, 20}, IsRed}, {{70, 70}, IsGround}}},
    {"XorStripesClipAGradientToItsShape", true,
     [] {
       // LibreOffice's gradient in a shape: XOR the fill, draw the shape
       // black, XOR the fill again. Only the shape keeps the fill.
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_SETROP2, {7}).Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100});
       e.Record(metafile::EMR_SETROP2, {13}).Record(metafile::EMR_SELECTOBJECT, {static_cast<std::int32_t>(0x80000004)}).Record(metafile::EMR_RECTANGLE, {25, 25, 75, 75});
       e.Record(metafile::EMR_SELECTOBJECT, {1}).Record(metafile::EMR_SETROP2, {7}).Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100});
       return e.Bytes();
     },
     {{{47, 47}, IsRed}, {{10, 10}, IsGround}, {{90, 90}, IsGround}}},
    {"SelectClipPathClipsWhatFollows", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_BEGINPATH, {}).Record(metafile::EMR_RECTANGLE, {0, 0, 50, 50}).Record(metafile::EMR_ENDPATH, {}).Record(metafile::EMR_SELECTCLIPPATH, {5});  // RGN_COPY
       return e.Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100}).Bytes();
     },
     {{{20, 20}, IsRed}, {{70, 70}, IsGround}, {{70, 20}, IsGround}}},
    // Polygons whose corners all lie on their bounding box, but which are
    // not that box: each clips to its own shape.
    {"SelectClipPathOfATriangle", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_BEGINPATH, {}).Record(metafile::EMR_POLYGON16, {0, 0, 99, 99, 3, 0, 99 | (99 << 16), 99});
       e.Record(metafile::EMR_ENDPATH, {}).Record(metafile::EMR_SELECTCLIPPATH, {5});
       return e.Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100}).Bytes();
     },
     {{{80, 20}, IsRed}, {{20, 80}, IsGround}, {{10, 60}, IsGround}}},
    {"SelectClipPathOfABowTie", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_BEGINPATH, {})
           .Record(metafile::EMR_POLYGON16, {0, 0, 99, 99, 4, 0, 99 | (99 << 16), 99, 99 << 16});
       e.Record(metafile::EMR_ENDPATH, {}).Record(metafile::EMR_SELECTCLIPPATH, {5});
       return e.Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100}).Bytes();
     },
     {{{90, 50}, IsRed}, {{10, 50}, IsRed}, {{50, 10}, IsGround}, {{50, 90}, IsGround}}},
    {"ExtSelectClipRgnKeepsEveryRectangle", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       // Two rectangles, left and right: the middle is clipped away.
       e.Record(metafile::EMR_EXTSELECTCLIPRGN, {64, 5, 32, 1, 2, 32, 0, 0, 100, 100, 0, 0, 30, 100, 70, 0, 100, 100});
       return e.Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100}).Bytes();
     },
     {{{10, 50}, IsRed}, {{47, 50}, IsGround}, {{85, 50}, IsRed}}},
    {"ExcludeThenIntersectKeepsBoth", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_EXCLUDECLIPRECT, {25, 25, 75, 75}).Record(metafile::EMR_INTERSECTCLIPRECT, {0, 0, 50, 100});  // a hole, then the left half
       return e.Record(metafile::EMR_RECTANGLE, {0, 0, 100, 100}).Bytes();
     },
     {{{10, 50}, IsRed}, {{40, 50}, IsGround}, {{80, 50}, IsGround}, {{80, 10}, IsGround}}},
    {"TransparentTextAfterAnOpaqueShapeHasNoBox", true,
     [] {
       EmfFile e;
       RedBrushNoPen(e);
       e.Record(metafile::EMR_SETBKMODE, {2}).Record(metafile::EMR_SETBKCOLOR, {kBlue}).Record(metafile::EMR_RECTANGLE, {0, 0, 10, 10}).Record(metafile::EMR_SETBKMODE, {1});
       const auto one = std::bit_cast<std::int32_t>(1.0f);
       // EMR_EXTTEXTOUTW of "WW" at (20, 40), 8 + 68 bytes before the string.
       e.Record(metafile::EMR_EXTTEXTOUTW, {0, 0, 99, 99, 1, one, one, 20, 40, 2, 76, 0, 0, 0, 0, 0, 0, 0x00570057});
       return e.Bytes();
     },
     {{{60, 60}, IsGround}, {{5, 5}, IsRed}}},
    {"UserStyleDashesKeepTheirLengths", true,
     [] {
       EmfFile e;
       // A geometric, flat-ended pen 4 wide: 40 on, 10 off; the gaps left clear.
       e.Record(metafile::EMR_SETBKMODE, {1}).Record(metafile::EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, 0x00010207, 4, 0, 0, 0, 2, 40, 10}).Record(metafile::EMR_SELECTOBJECT, {1});
       return e.Record(metafile::EMR_MOVETOEX, {0, 50}).Record(metafile::EMR_LINETO, {100, 50}).Bytes();
     },
     {{{20, 47}, IsDark}, {{44, 47}, IsGround}, {{70, 47}, IsDark}}},
    {"WideDashedWmfPenDrawsSolid", false,
     [] {
       WmfFile w;
       w.Record(metafile::META_CREATEPENINDIRECT, {1, 40, 0, 0, 0}).Record(metafile::META_SELECTOBJECT, {0});  // PS_DASH, 40 units wide, black
       return w.Record(metafile::META_MOVETO, {250, 0}).Record(metafile::META_LINETO, {250, 1000}).Bytes(true);
     },
     {{{10, 24}, IsDark}, {{30, 24}, IsDark}, {{50, 24}, IsDark}, {{70, 24}, IsDark}, {{90, 24}, IsDark}}},
    {"WmfStretchDibDrawsThePhoto", false,
     [] {
       // rop, colour usage, source h w y x, destination h w y x, the DIB.
       std::vector<std::int16_t> p = {Lo(0x00CC0020), Hi(0x00CC0020), 0, 2, 2, 0, 0, 500, 1000, 0, 0};
       const std::vector<std::int16_t> dib = Words16(Dib());
       p.insert(p.end(), dib.begin(), dib.end());
       return WmfFile().Record(metafile::META_STRETCHDIB, p).Bytes(true);
     },
     {{{20, 10}, IsRed}, {{70, 10}, IsWhite}, {{20, 40}, IsBlue}, {{70, 40}, IsGreen}}},
};

class MetafileRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(MetafileRecordTest, DrawsAsGdiDoes) {
  const QImage image = Drawn(GetParam());
  for (const auto& [at, test] : GetParam().Expect)
    EXPECT_TRUE(test(image.pixelColor(at))) << "at " << at.x() << "," << at.y() << ": "
                                            << image.pixelColor(at).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, MetafileRecordTest, testing::ValuesIn(kRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.Name); });

// The picture box shows a metafile the same at every paint: the first paint
// draws it into the image that later ones copy.
TEST(MetafileRecords, EveryPaintShowsTheSamePixels) {
  const RecordCase& c = kRecordCases[2];
  EXPECT_EQ(Drawn(c), Drawn(c));
}

}  // namespace
