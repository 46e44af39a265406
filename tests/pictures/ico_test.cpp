// The icon reader: the icons of other programs against their references,
// the entry the picture box shows, cursors, and small broken files.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "pictures/DecodeError.h"
#include "pictures/IcoReader.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "runtime/text/File.h"
#include "tests/BmpBuilder.h"
#include "tests/PngBuilder.h"
#include "tests/TestSupport.h"
#include "tests/pictures/BrokenFile.h"
#include "tests/pictures/PngReference.h"

namespace {

using pictures::DecodeFailure;
using testing_support::DibFields;
using testing_support::Patch32;
using testing_support::Put16;
using testing_support::Put32;
using testing_support::ReadPngReference;
using testing_support::RgbaImage;
using testing_support::ScratchDir;
using testing_support::TestData;
using testing_support::WriteFile;

std::string IcoPath(const std::string& name) { return TestData("ico/" + name); }

// refs/ names entry i of "name.ext" "name_ext-i.png".
std::string ReferencePath(const std::string& file, std::size_t entry) {
  std::string stem = file;
  stem[stem.rfind('.')] = '_';
  return IcoPath("refs/" + stem + "-" + std::to_string(entry) + ".png");
}

// Pixels of the icon that differ from the reference. Alpha must be equal
// everywhere. Where a pixel is fully transparent its colour is never drawn
// and the writers disagree on it (a mask-transparent pixel keeps whatever the
// colour bitmap holds, a PNG writer stores 0), so colour is compared only
// where alpha is not 0.
int Mismatches(const pictures::TIcon& icon, const RgbaImage& ref) {
  int mismatches = 0;
  for (std::int32_t y = 0; y < ref.Height; ++y)
    for (std::int32_t x = 0; x < ref.Width; ++x) {
      const std::uint32_t got = icon.Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(ref.Width) +
                                              static_cast<std::size_t>(x)];
      const std::uint32_t want = ref.Argb(x, y);
      const bool same = (got >> 24) == (want >> 24) && ((want >> 24) == 0 || got == want);
      if (!same) ++mismatches;
    }
  return mismatches;
}

std::vector<std::string> ManifestFiles() {
  std::vector<std::string> files;
  for (const std::vector<std::string>& row : testing_support::ReadManifest("ico")) {
    const std::string& file = row.at(0);
    if (!file.empty() && file.rfind("refs/", 0) != 0) files.push_back(file);
  }
  return files;
}

struct IconFile {
  const char* File;
  int Entries;  // 0: the reader refuses the file
  std::size_t Shown;
};
// Test names and failures show the case by its name.
void PrintTo(const IconFile& c, std::ostream* os) { *os << c.File; }

// Every icon file, how many entries it has and which one the picture box
// shows: the one nearest 32 x 32.
const IconFile kIconFiles[] = {
    {"icotool_1bit_32.ico", 1, 0},
    {"icotool_24bit_32.ico", 1, 0},
    {"icotool_32bit_alpha_32_48.ico", 2, 0},
    {"icotool_32bit_png256.ico", 2, 0},
    {"icotool_4bit_32.ico", 1, 0},
    {"icotool_4bit_mask_32.ico", 1, 0},
    {"icotool_8bit_32.ico", 1, 0},
    {"icotool_8bit_mask_32.ico", 1, 0},
    {"icotool_cursor_32.cur", 0, 0},  // a cursor directory, type 2
    {"im_1bit_32.ico", 1, 0},
    {"im_32bit_alpha_48.ico", 1, 0},
    {"im_4bit_32.ico", 1, 0},
    {"im_4bit_mask_32.ico", 1, 0},
    {"im_8bit_32.ico", 1, 0},
    {"im_auto_16_32_48.ico", 3, 1},
    {"im_auto_16_32_48_256.ico", 4, 1},
    {"im_cursor_32.cur", 1, 0},  // an icon directory under a cursor's name
    {"pil_bmp_1bit_32.ico", 1, 0},
    {"pil_bmp_p8_32.ico", 1, 0},
    {"pil_bmp_rgb24_32.ico", 1, 0},
    {"pil_bmp_rgba_16_32_48.ico", 3, 1},  // 32-bit entries without AND masks
    {"pil_png_16_32_48_256.ico", 4, 1},
};

TEST(IcoFiles, EveryManifestFileIsListedOnce) {
  const std::vector<std::string> files = ManifestFiles();
  ASSERT_FALSE(files.empty());
  std::set<std::string> listed;
  for (const IconFile& f : kIconFiles) EXPECT_TRUE(listed.insert(f.File).second) << f.File;
  for (const std::string& f : files) EXPECT_TRUE(listed.count(f)) << f << " is not listed";
  EXPECT_EQ(listed.size(), files.size());
}

class IcoFile : public ::testing::TestWithParam<IconFile> {};

TEST_P(IcoFile, EveryEntryEqualsItsReference) {
  const IconFile& f = GetParam();
  const rt::TFile file = rt::TFile::Open(IcoPath(f.File));
  if (f.Entries == 0) {
    EXPECT_THROW(pictures::ReadIcoDirectory(file), pictures::DecodeError);
    return;
  }
  ASSERT_EQ(pictures::ReadIcoDirectory(file).size(), static_cast<std::size_t>(f.Entries));
  for (std::size_t i = 0; i < static_cast<std::size_t>(f.Entries); ++i) {
    SCOPED_TRACE(i);
    const RgbaImage ref = ReadPngReference(ReferencePath(f.File, i));
    const auto icon = pictures::ReadIcoEntry(file, i);
    ASSERT_EQ(icon->Width(), ref.Width);
    ASSERT_EQ(icon->Height(), ref.Height);
    EXPECT_EQ(Mismatches(*icon, ref), 0);
  }
}

TEST_P(IcoFile, ThePictureBoxShowsTheEntryNearest32) {
  const IconFile& f = GetParam();
  const std::string path = IcoPath(f.File);
  const bool icoName = std::string(f.File).ends_with(".ico");
  if (!icoName) {
    // Not a picture extension, whatever the file holds.
    try {
      rt::LoadGraphicFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const rt::Exception& e) {
      EXPECT_EQ(e.Message, "Unknown picture file extension (.cur)");
    }
  }
  if (f.Entries == 0) {
    try {
      pictures::ReadIcoFile(rt::TFile::Open(path));
      ADD_FAILURE() << "read a cursor as an icon";
    } catch (const pictures::DecodeError& e) {
      EXPECT_EQ(static_cast<int>(e.Why), static_cast<int>(DecodeFailure::Malformed));
    }
    return;
  }
  std::unique_ptr<pictures::TGraphic> graphic;
  if (icoName) {
    graphic = rt::LoadGraphicFromFile(path);
  } else {
    graphic = pictures::ReadIcoFile(rt::TFile::Open(path));
  }
  ASSERT_EQ(graphic->Kind(), pictures::TGraphicKind::Icon);
  const auto& icon = static_cast<const pictures::TIcon&>(*graphic);
  const RgbaImage ref = ReadPngReference(ReferencePath(f.File, f.Shown));
  ASSERT_EQ(icon.Width(), ref.Width);
  ASSERT_EQ(icon.Height(), ref.Height);
  EXPECT_EQ(Mismatches(icon, ref), 0);
}

INSTANTIATE_TEST_SUITE_P(Manifest, IcoFile, ::testing::ValuesIn(kIconFiles),
                         [](const ::testing::TestParamInfo<IconFile>& info) {
                           std::string name = info.param.File;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(IcoChoice, NearestTo32ThenMostColoursThenFirst) {
  struct Case {
    std::vector<pictures::IconEntryInfo> Entries;
    std::size_t Shown;
    const char* Why;
  };
  const Case cases[] = {
      {{{16, 16, 32}, {32, 32, 32}, {48, 48, 32}}, 1, "the standard size"},
      {{{256, 256, 32}, {48, 48, 32}}, 1, "48 is nearer than 256"},
      {{{48, 48, 32}, {16, 16, 32}}, 0, "as near: the first listed"},
      {{{16, 16, 8}, {48, 48, 32}}, 1, "as near: more colours"},
      {{{32, 32, 4}, {32, 32, 32}, {32, 32, 8}}, 1, "same size: most colours"},
      {{{32, 16, 32}, {28, 28, 32}}, 1, "width and height both count"},
      {{{32, 16, 32}, {24, 24, 32}}, 0, "16 off in height is as near as 8 off in each"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictures::ChooseIconEntry(c.Entries), c.Shown) << c.Why;
}

// --- Icons built here. ----------------------------------------------------

struct Entry {
  std::uint8_t Width = 2;
  std::uint8_t Height = 2;
  std::uint16_t BitCount = 32;
  std::string Data;
  std::optional<std::uint32_t> Offset;  // by default after the previous entry
  std::optional<std::uint32_t> Bytes;   // by default the data's size
};

// An entry whose directory fields say 2 x 2 at the given depth.
Entry Image(std::uint16_t bits, std::string data) {
  Entry e;
  e.BitCount = bits;
  e.Data = std::move(data);
  return e;
}

std::string Icon(const std::vector<Entry>& entries, std::uint16_t type = 1,
                 std::optional<std::uint16_t> count = std::nullopt) {
  std::string out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, count.value_or(static_cast<std::uint16_t>(entries.size())));
  std::uint32_t at = static_cast<std::uint32_t>(6 + 16 * entries.size());
  std::string data;
  for (const Entry& e : entries) {
    out.push_back(static_cast<char>(e.Width));
    out.push_back(static_cast<char>(e.Height));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, e.BitCount);
    Put32(out, e.Bytes.value_or(static_cast<std::uint32_t>(e.Data.size())));
    Put32(out, e.Offset.value_or(at));
    at += static_cast<std::uint32_t>(e.Data.size());
    data += e.Data;
  }
  return out + data;
}

// A 2 x 2 DIB entry: colour rows bottom-up, then the AND mask rows.
std::string DibEntry(std::uint16_t bits, const std::string& colourRows, const std::string& maskRows,
                     std::vector<std::uint32_t> palette = {}) {
  DibFields s;
  s.Width = 2;
  s.Height = 4;  // colour and mask
  s.BitCount = bits;
  s.Palette = std::move(palette);
  return s.Header() + colourRows + maskRows;
}

std::string Raw(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Mask rows of a 2-pixel-wide icon: one 32-bit row each, bottom row first.
std::string Mask(int bottom, int top) { return Raw({bottom, 0, 0, 0, top, 0, 0, 0}); }

std::unique_ptr<pictures::TIcon> ReadIcon(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir / "icon.ico", bytes);
  return pictures::ReadIcoFile(rt::TFile::Open(dir / "icon.ico"));
}

TEST(IcoDib, TheAndMaskMakesLowDepthPixelsTransparent) {
  // 4-bit: bottom row indices 1 2, top row 3 0; the mask clears the top-left
  // and the bottom-right pixel.
  const std::string colour = Raw({0x12, 0, 0, 0, 0x30, 0, 0, 0});
  const auto icon =
      ReadIcon(Icon({Image(4, DibEntry(4, colour, Mask(0x40, 0x80), {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}))}));
  ASSERT_EQ(icon->Width(), 2);
  ASSERT_EQ(icon->Height(), 2);
  EXPECT_EQ(icon->Pixels(), (std::vector<std::uint32_t>{0x000000FF, 0xFF000000, 0xFFFF0000, 0x0000FF00}));
}

TEST(IcoDib, ThirtyTwoBitsUseTheirAlphaAndIgnoreTheMask) {
  const std::string colour = Raw({1, 2, 3, 0x80, 4, 5, 6, 0xFF, 7, 8, 9, 0, 10, 11, 12, 0x10});
  const auto icon = ReadIcon(Icon({Image(32, DibEntry(32, colour, Mask(0xC0, 0xC0)))}));
  EXPECT_EQ(icon->Pixels(), (std::vector<std::uint32_t>{0x00090807, 0x100C0B0A, 0x80030201, 0xFF060504}));
}

TEST(IcoDib, ThirtyTwoBitsWithoutAlphaFallBackToTheMask) {
  const std::string colour = Raw({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0});
  const auto icon = ReadIcon(Icon({Image(32, DibEntry(32, colour, Mask(0x80, 0x40)))}));
  EXPECT_EQ(icon->Pixels(), (std::vector<std::uint32_t>{0xFF090807, 0x000C0B0A, 0x00030201, 0xFF060504}));
}

// A PNG of RGBA pixels, its data deflated by zlib.
std::string Png(std::int32_t width, std::int32_t height, const std::function<std::uint32_t(int, int)>& argb) {
  auto bigEndian = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    bigEndian(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
  };
  std::string header;
  bigEndian(header, static_cast<std::uint32_t>(width));
  bigEndian(header, static_cast<std::uint32_t>(height));
  header += Raw({8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb(x, y);
      rows += Raw({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
                   static_cast<int>(p >> 24)});
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string deflated(size, '\0');
  compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  deflated.resize(size);
  std::string out = Raw({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", deflated);
  chunk(out, "IEND", "");
  return out;
}

// The pixel limit bounds an image, not its sides: strips wider than any
// icon's usual 256 are read, as DIB and as PNG entries.
TEST(IcoEntries, AStripWiderThanAnyIconSizeIsRead) {
  auto argb = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y); };
  DibFields dib;
  dib.Width = 3000;
  dib.Height = 2 * 2;
  dib.BitCount = 32;
  std::string colour;
  for (int y = 1; y >= 0; --y)
    for (int x = 0; x < 3000; ++x) Put32(colour, argb(x, y));
  const std::string mask(2 * ((3000 + 31) / 32 * 4), '\0');
  const std::string png = Png(2500, 3, argb);
  for (const auto& [bytes, width, height] :
       {std::tuple{Icon({Image(32, dib.Header() + colour + mask)}), 3000, 2}, std::tuple{Icon({Image(32, png)}), 2500, 3}}) {
    const auto icon = ReadIcon(bytes);
    ASSERT_EQ(icon->Width(), width);
    ASSERT_EQ(icon->Height(), height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; x += 499)
        EXPECT_EQ(icon->Pixels()[static_cast<std::size_t>(y * width + x)], argb(x, y)) << x << "," << y;
  }
}

TEST(IcoDib, ThirtyTwoBitsMayLeaveTheMaskOut) {
  const std::string colour = Raw({1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF});
  const auto icon = ReadIcon(Icon({Image(32, DibEntry(32, colour, ""))}));
  EXPECT_EQ(icon->Pixels()[0], 0xFF090807u);
}

// --- PNG entries built here. ---------------------------------------------

using testing_support::PngFields;

std::uint32_t PatternPixel(std::uint32_t x, std::uint32_t y) {
  return ((x * 37 + y * 11) % 251) << 24 | (x % 256) << 16 | (y % 256) << 8 | ((x ^ y) % 256);
}

struct PngShape {
  const char* Name;
  PngFields Fields;
};
void PrintTo(const PngShape& c, std::ostream* os) { *os << c.Name; }

// Sizes at which some Adam7 passes are empty, and both sample depths: every
// row of every pass reaches its place, and the last one ends the reading.
const PngShape kPngShapes[] = {
    {"one_pixel", {1, 1, 8, false}},          {"one_pixel_interlaced", {1, 1, 8, true}},
    {"one_row_interlaced", {9, 1, 8, true}},  {"one_column_interlaced", {1, 9, 8, true}},
    {"two_by_three_interlaced", {2, 3, 8, true}}, {"odd_sides_interlaced", {33, 17, 8, true}},
    {"odd_sides_16_bit", {17, 33, 16, false}},    {"odd_sides_16_bit_interlaced", {17, 33, 16, true}},
};

class IcoPng : public ::testing::TestWithParam<PngShape> {};

TEST_P(IcoPng, EveryRowOfEveryPassArrives) {
  const PngFields& f = GetParam().Fields;
  const std::string data = testing_support::PngImageData(f, PatternPixel);
  ASSERT_EQ(data.size(), testing_support::PngImageBytes(f));
  for (std::uint64_t zerosAfter : {std::uint64_t{0}, std::uint64_t{64} << 20}) {
    const auto icon = ReadIcon(testing_support::IconOfPng(
        testing_support::PngFile(f, testing_support::DeflateWithZeros(data, zerosAfter))));
    ASSERT_EQ(icon->Width(), static_cast<std::int32_t>(f.Width));
    ASSERT_EQ(icon->Height(), static_cast<std::int32_t>(f.Height));
    for (std::uint32_t y = 0; y < f.Height; ++y)
      for (std::uint32_t x = 0; x < f.Width; ++x)
        ASSERT_EQ(icon->Pixels()[y * f.Width + x], PatternPixel(x, y)) << x << "," << y << " zeros " << zerosAfter;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, IcoPng, ::testing::ValuesIn(kPngShapes),
                         [](const ::testing::TestParamInfo<PngShape>& info) { return std::string(info.param.Name); });

// Once the last row is in, what follows cannot spoil the image: a damaged
// chunk, a checksum that does not match, bytes after the end.
TEST(IcoPng, WhatFollowsTheLastRowIsIgnored) {
  const PngFields f{8, 8, 8, true};
  const std::string png = testing_support::PngFile(
      f, testing_support::DeflateWithZeros(testing_support::PngImageData(f, PatternPixel), 0));
  const std::string iend = png.substr(png.size() - 12);
  const std::string before = png.substr(0, png.size() - 12);
  std::string badCrc = png;
  badCrc[badCrc.size() - 1] = static_cast<char>(badCrc.back() ^ 0x55);
  const std::string cases[] = {
      png + std::string(100, '\x7F'),
      badCrc,
      before + std::string("\0\0\0\4tEXtabcd\0\0\0\0", 16) + iend,
      before,
  };
  for (const std::string& bytes : cases) {
    const auto icon = ReadIcon(testing_support::IconOfPng(bytes));
    ASSERT_EQ(icon->Width(), 8);
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(icon->Pixels()[y * 8 + x], PatternPixel(x, y));
  }
}

// A stream that goes on with gigabytes of deflated zeros after the rows is
// read up to its last row; the zeros after it are not inflated.
TEST(IcoPngBomb, ReadsTheRowsAndIgnoresTheRest) {
  const auto icon = ReadIcon(testing_support::PngBombIcon(1024, std::size_t{8} << 20));
  EXPECT_EQ(icon->Width(), 1024);
  EXPECT_EQ(icon->Height(), 1024);
  EXPECT_TRUE(std::all_of(icon->Pixels().begin(), icon->Pixels().end(), [](std::uint32_t p) { return p == 0; }));
}

// --- Broken icons: each fixture breaks one thing. -------------------------

std::string RealFile(const std::string& name) { return testing_support::ReadFile(IcoPath(name)); }

const std::string kOpaque32 = Raw({1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF});

using Broken = testing_support::TBrokenFile;

const Broken kBroken[] = {
    {"empty_file", [] { return std::string(); }, DecodeFailure::Truncated},
    {"zero_entries", [] { return Icon({}); }, DecodeFailure::Malformed},
    {"cursor_type", [] { return Icon({Image(32, DibEntry(32, kOpaque32, Mask(0, 0)))}, 2); }, DecodeFailure::Malformed},
    {"reserved_not_zero",
     [] {
       std::string b = Icon({Image(32, DibEntry(32, kOpaque32, Mask(0, 0)))});
       b[0] = 1;
       return b;
     },
     DecodeFailure::Malformed},
    {"entry_count_beyond_limit", [] { return Icon({Image(32, DibEntry(32, kOpaque32, Mask(0, 0)))}, 1, 5000); },
     DecodeFailure::Malformed},
    {"directory_cut_short",
     [] { return Icon({Image(32, DibEntry(32, kOpaque32, Mask(0, 0)))}, 1, 3).substr(0, 6 + 16); },
     DecodeFailure::Truncated},
    {"entry_offset_past_end",
     [] {
       Entry e = Image(32, DibEntry(32, kOpaque32, Mask(0, 0)));
       e.Offset = 100000;
       return Icon({e});
     },
     DecodeFailure::Truncated},
    {"entry_size_past_end",
     [] {
       Entry e = Image(32, DibEntry(32, kOpaque32, Mask(0, 0)));
       e.Bytes = 0xFFFFFFF0;  // offset + size wraps in 32 bits
       return Icon({e});
     },
     DecodeFailure::Truncated},
    {"entry_inside_directory",
     [] {
       Entry e = Image(32, DibEntry(32, kOpaque32, Mask(0, 0)));
       e.Offset = 10;
       e.Bytes = 20;
       return Icon({e});
     },
     DecodeFailure::Malformed},
    {"entry_empty",
     [] {
       Entry e = Image(32, DibEntry(32, kOpaque32, Mask(0, 0)));
       e.Bytes = 0;
       return Icon({e});
     },
     DecodeFailure::Malformed},
    {"dib_entry_bad_header",
     [] {
       std::string dib = DibEntry(32, kOpaque32, Mask(0, 0));
       Patch32(dib, 0, 7);  // no info header is 7 bytes long
       return Icon({Image(32, dib)});
     },
     DecodeFailure::Malformed},
    {"dib_entry_rle",
     [] {
       std::string dib = DibEntry(8, std::string(8, '\0'), Mask(0, 0), {0, 0xFFFFFF});
       Patch32(dib, 16, 1);
       return Icon({Image(8, dib)});
     },
     DecodeFailure::Malformed},
    {"dib_entry_one_row", [] {
       std::string dib = DibEntry(32, kOpaque32, Mask(0, 0));
       Patch32(dib, 8, 1);  // a height of 1 leaves no row for the colour
       return Icon({Image(32, dib)});
     },
     DecodeFailure::Malformed},
    {"dib_entry_colour_cut_short", [] { return Icon({Image(32, DibEntry(32, kOpaque32.substr(0, 10), ""))}); },
     DecodeFailure::Truncated},
    {"dib_entry_mask_missing",
     [] { return Icon({Image(8, DibEntry(8, std::string(8, '\1'), "", {0, 0xFFFFFF}))}); },
     DecodeFailure::Truncated},
    {"dib_entry_beyond_the_pixel_limit",
     [] {
       // 2000 x 1000 pixels, more than the 1 Mi an icon image may hold.
       std::string dib = DibEntry(32, kOpaque32, Mask(0, 0));
       Patch32(dib, 4, 2000);
       Patch32(dib, 8, 2 * 1000);
       return Icon({Image(32, dib)});
     },
     DecodeFailure::TooLarge},
    {"png_entry_truncated",
     [] {
       // The 32 x 32 PNG entry of Pillow's icon, cut in the middle of its data.
       std::string b = RealFile("pil_png_16_32_48_256.ico");
       Patch32(b, 6 + 16 + 8, 700);
       return b;
     },
     DecodeFailure::Truncated},
    {"png_entry_damaged_data",
     [] {
       std::string b = RealFile("pil_png_16_32_48_256.ico");
       b[780 + 100] = static_cast<char>(b[780 + 100] ^ 0x5A);  // inside the 32 x 32 entry's image data
       return b;
     },
     DecodeFailure::Malformed},
    {"png_entry_beyond_the_pixel_limit",
     [] {
       std::string b = RealFile("pil_png_16_32_48_256.ico");
       // The IHDR width of the 32 x 32 entry (at 780): 65536, so 2 Mi pixels.
       b[780 + 16] = 0;
       b[780 + 17] = 1;
       b[780 + 18] = 0;
       b[780 + 19] = 0;
       return b;
     },
     DecodeFailure::TooLarge},
    {"png_entry_rows_cut_short",
     [] {
       // A stream that ends one byte before the last row is complete.
       const PngFields f{8, 8, 8, true};
       const std::string data = testing_support::PngImageData(f, PatternPixel);
       return testing_support::IconOfPng(
           testing_support::PngFile(f, testing_support::DeflateWithZeros(data.substr(0, data.size() - 1), 0)));
     },
     DecodeFailure::Truncated},
    {"png_entry_without_header_chunk",
     [] {
       std::string b = RealFile("pil_png_16_32_48_256.ico");
       b[780 + 12] = 'X';
       return b;
     },
     DecodeFailure::Malformed},
};

class BrokenIco : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenIco, IsRefusedWithItsReason) {
  testing_support::ExpectRefused(
      GetParam(), "ico", [](const rt::TFile& file) { (void)pictures::ReadIcoFile(file); }, "Icon image is not valid");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenIco, ::testing::ValuesIn(kBroken),
                         testing_support::BrokenFileName);

}  // namespace
