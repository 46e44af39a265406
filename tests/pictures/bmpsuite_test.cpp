// The BMP reader against the BMP Suite: every file of its MANIFEST has one
// decision here, made file by file, and is loaded through the picture loader
// the window uses. Loaded files are compared pixel by pixel with the suite's
// references.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "tests/TestSupport.h"
#include "tests/pictures/PngReference.h"

namespace {

using testing_support::ReadPngReference;
using testing_support::RgbaImage;
using testing_support::TestData;

// How each suite file must behave: Refused and TooLarge end the test at the loader's message, and
// every other outcome loads the file as a bitmap before its own check.
enum class Outcome {
  Pixels,    // loads; pixels equal one of the references
  WithinOne, // loads; pixels within 1 of the reference in each channel
  SizeOnly,  // loads; the references are not pixel references
  OwnTest,   // loads; no reference exists, a test of its own checks the pixels
  Damaged,   // loads; a damaged file the suite allows to be read. Where the MANIFEST gives a
             // reference (the pixels Pillow and ImageMagick read alike, from
             // scripts/bmpsuite-damaged-references), its pixels equal it.
  Refused,   // "Bitmap image is not valid"
  TooLarge,  // "Out of system resources"
};

// One row of kDecisions, the parameter of each BmpSuiteFile case; its File must match a MANIFEST
// file name exactly, as the lookups below require.
struct Decision {
  const char* File;
  Outcome What;
  // A reference for a file the MANIFEST gives none; otherwise null and the
  // MANIFEST's references apply.
  const char* Reference;
  // Joined to File in the trace of each failure, so a failing case states its own reason.
  const char* Why;
};
// Test names and failures show the case by its name.
void PrintTo(const Decision& c, std::ostream* os) { *os << c.File; }

// Every file of the suite, with what the reader does with it and why.
const Decision kDecisions[] = {
    // Bad files.
    {"b/badbitcount.bmp", Outcome::Refused, nullptr, "bit count 30000 is no pixel format"},
    {"b/badbitssize.bmp", Outcome::Pixels, "pal1.png", "pal1.bmp with a huge image size field, which uncompressed rows do not need"},
    {"b/baddens1.bmp", Outcome::Pixels, "pal1.png", "pal1.bmp with absurd resolution fields, which play no part in the pixels"},
    {"b/baddens2.bmp", Outcome::Pixels, "pal1.png", "pal1.bmp with absurd resolution fields, which play no part in the pixels"},
    {"b/badfilesize.bmp", Outcome::Pixels, "pal1.png", "pal1.bmp with a wrong file size field, which writers fill carelessly"},
    {"b/badheadersize.bmp", Outcome::Refused, nullptr, "a 66-byte info header is no known variant"},
    {"b/badpalettesize.bmp", Outcome::Refused, nullptr, "a palette of 305 million entries is a damaged count"},
    {"b/badplanes.bmp", Outcome::Refused, nullptr, "the plane count must be 1"},
    {"b/badrle.bmp", Outcome::Damaged, nullptr, "RLE8 runs past the end of their rows: what falls past is dropped, as writers that encode the padding need"},
    {"b/badrle4.bmp", Outcome::Damaged, nullptr, "RLE4 runs past the end of their rows: what falls past is dropped, as writers that encode the padding need"},
    {"b/badrle4bis.bmp", Outcome::Damaged, nullptr, "an RLE4 delta moves past the end of the row: the rest of the row is dropped; 6 pixels that Pillow and ImageMagick read alike differ, so no reference"},
    {"b/badrle4ter.bmp", Outcome::Damaged, nullptr, "an RLE4 delta moves past the end of the row: the rest of the row is dropped; 29 pixels that Pillow and ImageMagick read alike differ, so no reference"},
    {"b/badrlebis.bmp", Outcome::Damaged, nullptr, "an RLE8 delta moves past the end of the row: the rest of the row is dropped"},
    {"b/badrleter.bmp", Outcome::Damaged, nullptr, "an RLE8 delta moves past the end of the row: the rest of the row is dropped; 27 pixels that Pillow and ImageMagick read alike differ, so no reference"},
    {"b/badwidth.bmp", Outcome::Refused, nullptr, "negative width"},
    {"b/pal8badindex.bmp", Outcome::OwnTest, nullptr, "indices past the 101 stored colours read black"},
    {"b/reallybig.bmp", Outcome::TooLarge, nullptr, "3000000 x 2000000 is beyond what the program holds"},
    {"b/rgb16-880.bmp", Outcome::Pixels, nullptr, "a zero blue mask is a channel that is always 0"},
    {"b/rletopdown.bmp", Outcome::Refused, nullptr, "compressed rows cannot be top-down"},
    {"b/shortfile.bmp", Outcome::Refused, nullptr, "the file ends inside the pixel data"},
    // Good files.
    {"g/pal1.bmp", Outcome::Pixels, nullptr, "1-bit"},
    {"g/pal1bg.bmp", Outcome::Pixels, nullptr, "1-bit, coloured palette"},
    {"g/pal1wb.bmp", Outcome::Pixels, nullptr, "1-bit, palette white then black"},
    {"g/pal4.bmp", Outcome::Pixels, nullptr, "4-bit"},
    {"g/pal4gs.bmp", Outcome::Pixels, nullptr, "4-bit grey"},
    {"g/pal4rle.bmp", Outcome::Pixels, nullptr, "RLE4"},
    {"g/pal8-0.bmp", Outcome::Pixels, nullptr, "colour count 0 means a full palette"},
    {"g/pal8.bmp", Outcome::Pixels, nullptr, "8-bit"},
    {"g/pal8gs.bmp", Outcome::Pixels, nullptr, "8-bit grey"},
    {"g/pal8nonsquare.bmp", Outcome::SizeOnly, nullptr, "its references are stretched renderings"},
    {"g/pal8os2.bmp", Outcome::Pixels, nullptr, "OS/2 1.x header, 3-byte palette"},
    {"g/pal8rle.bmp", Outcome::Pixels, nullptr, "RLE8"},
    {"g/pal8topdown.bmp", Outcome::Pixels, nullptr, "top-down rows"},
    {"g/pal8v4.bmp", Outcome::Pixels, nullptr, "V4 header"},
    {"g/pal8v5.bmp", Outcome::Pixels, nullptr, "V5 header"},
    {"g/pal8w124.bmp", Outcome::Pixels, nullptr, "row padding"},
    {"g/pal8w125.bmp", Outcome::Pixels, nullptr, "row padding"},
    {"g/pal8w126.bmp", Outcome::Pixels, nullptr, "row padding"},
    {"g/rgb16-565.bmp", Outcome::Pixels, nullptr, "16-bit 5-6-5 bit fields"},
    {"g/rgb16-565pal.bmp", Outcome::Pixels, nullptr, "16-bit bit fields with an unused palette"},
    {"g/rgb16.bmp", Outcome::Pixels, nullptr, "16-bit 5-5-5"},
    {"g/rgb16bfdef.bmp", Outcome::Pixels, nullptr, "16-bit with the default masks spelled out"},
    {"g/rgb24.bmp", Outcome::Pixels, nullptr, "24-bit"},
    {"g/rgb24pal.bmp", Outcome::Pixels, nullptr, "24-bit with an unused palette"},
    {"g/rgb32.bmp", Outcome::Pixels, nullptr, "32-bit"},
    {"g/rgb32bf.bmp", Outcome::Pixels, nullptr, "32-bit, unusual masks"},
    {"g/rgb32bfdef.bmp", Outcome::Pixels, nullptr, "32-bit with the default masks spelled out"},
    // Questionable files.
    {"q/pal1huffmsb.bmp", Outcome::Refused, nullptr, "OS/2 Huffman compression is not read"},
    {"q/pal1p1.bmp", Outcome::Pixels, nullptr, "1-bit with a one-colour palette"},
    {"q/pal2.bmp", Outcome::Pixels, nullptr, "2-bit grey"},
    {"q/pal2color.bmp", Outcome::Pixels, nullptr, "2-bit colour"},
    {"q/pal4rlecut.bmp", Outcome::Pixels, nullptr, "early end of bitmap: the rest keeps index 0 (the -0 rendering)"},
    {"q/pal4rletrns.bmp", Outcome::Pixels, nullptr, "skipped pixels keep index 0 (the -0 rendering)"},
    {"q/pal8offs.bmp", Outcome::Pixels, nullptr, "a gap between the palette and the pixels"},
    {"q/pal8os2-hs.bmp", Outcome::Pixels, nullptr, "OS/2 1.x with the hotspot fields set, which a bitmap ignores"},
    {"q/pal8os2-sz.bmp", Outcome::Pixels, nullptr, "OS/2 1.x with the file size field holding the header size"},
    {"q/pal8os2sp.bmp", Outcome::Pixels, nullptr, "OS/2 1.x, palette cut short by the pixel data"},
    {"q/pal8os2v2-16.bmp", Outcome::Pixels, nullptr, "OS/2 2.x header cut to 16 bytes"},
    {"q/pal8os2v2-40sz.bmp", Outcome::Pixels, nullptr, "OS/2 2.x in a 40-byte header"},
    {"q/pal8os2v2-sz.bmp", Outcome::Pixels, nullptr, "OS/2 2.x, 64-byte header, wrong size fields"},
    {"q/pal8os2v2.bmp", Outcome::Pixels, nullptr, "OS/2 2.x, 64-byte header"},
    {"q/pal8oversizepal.bmp", Outcome::Pixels, nullptr, "300 palette entries for 8 bits: the rest are unused"},
    {"q/pal8rlecut.bmp", Outcome::Pixels, nullptr, "early end of bitmap: the rest keeps index 0 (the -0 rendering)"},
    {"q/pal8rletrns.bmp", Outcome::Pixels, nullptr, "skipped pixels keep index 0 (the -0 rendering)"},
    {"q/rgb16-231.bmp", Outcome::Pixels, nullptr, "16-bit, 2-3-1 bit fields"},
    {"q/rgb16-3103.bmp", Outcome::Pixels, nullptr, "16-bit, 3-10-3 bit fields"},
    {"q/rgb16faketrns.bmp", Outcome::Pixels, nullptr, "the unused bit is not transparency"},
    {"q/rgb24jpeg.bmp", Outcome::Refused, nullptr, "embedded JPEG is for printers, not read"},
    {"q/rgb24largepal.bmp", Outcome::Pixels, nullptr, "24-bit with an unused 300-entry palette"},
    {"q/rgb24lprof.bmp", Outcome::Pixels, nullptr, "a linked colour profile, which the colours ignore"},
    {"q/rgb24png.bmp", Outcome::Refused, nullptr, "embedded PNG is for printers, not read"},
    {"q/rgb24prof.bmp", Outcome::Pixels, nullptr, "an embedded colour profile, which the colours ignore"},
    {"q/rgb24prof2.bmp", Outcome::OwnTest, nullptr, "the stored colours; the reference applies the profile, which the platform's drawing does not"},
    {"q/rgb24rle24.bmp", Outcome::Refused, nullptr, "OS/2 RLE24 is not read"},
    {"q/rgb32-111110.bmp", Outcome::WithinOne, nullptr, "11-11-10 bit fields; the reference is the 8-bit original, and 11-bit red 1690 widens to 211, not its 210"},
    {"q/rgb32-7187.bmp", Outcome::Pixels, nullptr, "32-bit, 7-18-7 bit fields"},
    {"q/rgb32-xbgr.bmp", Outcome::Pixels, nullptr, "32-bit, colour in the high bytes"},
    {"q/rgb32fakealpha.bmp", Outcome::Pixels, nullptr, "the unused byte is not alpha"},
    {"q/rgb32h52.bmp", Outcome::Pixels, nullptr, "52-byte header"},
    {"q/rgba16-1924.bmp", Outcome::Pixels, nullptr, "16-bit, 1-9-2 bit fields plus alpha"},
    {"q/rgba16-4444.bmp", Outcome::Pixels, nullptr, "16-bit, 4-4-4-4"},
    {"q/rgba16-5551.bmp", Outcome::Pixels, nullptr, "16-bit, 5-5-5-1"},
    {"q/rgba32-1.bmp", Outcome::Pixels, nullptr, "32-bit with alpha"},
    {"q/rgba32-1010102.bmp", Outcome::Pixels, nullptr, "32-bit, 10-10-10-2"},
    {"q/rgba32-2.bmp", Outcome::Pixels, nullptr, "32-bit with alpha, other order"},
    {"q/rgba32-61754.bmp", Outcome::Pixels, nullptr, "32-bit, 6-17-5-4"},
    {"q/rgba32-81284.bmp", Outcome::Pixels, nullptr, "32-bit, 8-12-8-4"},
    {"q/rgba32abf.bmp", Outcome::Pixels, nullptr, "ALPHABITFIELDS compression"},
    {"q/rgba32h56.bmp", Outcome::Pixels, nullptr, "56-byte header"},
    {"q/rgba64.bmp", Outcome::Refused, nullptr, "64-bit pixels are not read"},
    // Related format.
    {"x/ba-bm.bmp", Outcome::Refused, nullptr, "an OS/2 bitmap array is not a bitmap file"},
};

// A MANIFEST row reduced to the columns the tests use; the class column is read past and not kept.
struct ManifestLine {
  std::string File;
  std::vector<std::string> References;
};

// The MANIFEST's columns: file, class, references ("-" for none, else a
// comma-separated list).
std::map<std::string, ManifestLine> ReadSuiteManifest() {
  // Keyed by file name so the tests find a decision's row by lookup and walk the rows in sorted
  // order.
  std::map<std::string, ManifestLine> lines;
  for (const std::vector<std::string>& row : testing_support::ReadManifest("bmpsuite")) {
    ManifestLine m;
    m.File = row.at(0);
    // A missing third column and a "-" both leave References empty; a list such as "a.png,b.png"
    // is split into two names.
    if (row.size() > 2 && row[2] != "-") {
      std::istringstream list(row[2]);
      std::string one;
      while (std::getline(list, one, ',')) m.References.push_back(one);
    }
    // A file named twice keeps only its last row.
    lines[m.File] = m;
  }
  return lines;
}

const std::map<std::string, ManifestLine>& Manifest() {
  // Read once, on first use, and shared by every test after it.
  static const std::map<std::string, ManifestLine> manifest = ReadSuiteManifest();
  return manifest;
}

// Returns the loader's exception text, or "(loaded)" when no exception comes, so an expected
// refusal that loads fails showing "(loaded)".
std::string Message(const std::string& path) {
  try {
    // The graphic returned is dropped; only whether an rt::Exception is thrown matters here.
    rt::LoadGraphicFromFile(path);
  } catch (const rt::Exception& e) {
    return e.Message;
  }
  return "(loaded)";
}

// True when each of the low three bytes differs by at most tolerance and the top bytes match
// exactly; with tolerance 1, 211 against 210 passes and 212 against 210 fails.
bool Near(pictures::TColor a, pictures::TColor b, int tolerance) {
  // Shifts 0, 8 and 16 pick the three colour bytes in turn.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || -d > tolerance) return false;
  }
  return (a >> 24) == (b >> 24);
}

// The pixels of the picture that differ from the reference, read both pixel
// by pixel and row by row. A bitmap's colour has no alpha: where the
// reference is fully transparent its colour is undefined (PNG writers store
// 0 there), so only pixels the reference shows are compared.
int Mismatches(const pictures::TBitmap& bitmap, const RgbaImage& ref, int tolerance) {
  // Each pixel counts at most once, whichever of the two checks it fails first.
  int mismatches = 0;
  std::vector<pictures::TColor> row(static_cast<std::size_t>(bitmap.Width()));
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    bitmap.ReadRow(y, 0, row);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const pictures::TColor pixel = bitmap.GetPixel(x, y);
      // A pixel whose row read and GetPixel disagree counts whatever the reference holds; only
      // when the two readings agree is the reference consulted.
      if (row[static_cast<std::size_t>(x)] != pixel) ++mismatches;
      else if (ref.At(x, y, 3) != 0 && !Near(pixel, ref.Colour(x, y), tolerance)) ++mismatches;
    }
  }
  return mismatches;
}

// Keeps kDecisions and the MANIFEST in step: no file decided twice, none decided that the suite
// lacks, none in the suite left undecided.
TEST(BmpSuite, EveryManifestFileHasExactlyOneDecision) {
  // An empty MANIFEST would let every check below pass without looking at a file.
  ASSERT_FALSE(Manifest().empty()) << "no MANIFEST at " << TestData("bmpsuite/MANIFEST.tsv");
  std::set<std::string> decided;
  for (const Decision& d : kDecisions) {
    // insert reports false for a name already in the set, which is a second decision for the same
    // file.
    EXPECT_TRUE(decided.insert(d.File).second) << d.File << " has two decisions";
    EXPECT_TRUE(Manifest().count(d.File)) << d.File << " is decided but not in the MANIFEST";
  }
  // The reverse direction: a file added to the MANIFEST fails here until it is given a decision.
  for (const auto& [file, line] : Manifest()) EXPECT_TRUE(decided.count(file)) << file << " has no decision";
}

class BmpSuiteFile : public ::testing::TestWithParam<Decision> {};

// One case per decision; the outcome chooses between expecting a refusal message and loading then
// comparing pixels.
TEST_P(BmpSuiteFile, LoadsOrIsRefusedAsDecided) {
  const Decision& d = GetParam();
  SCOPED_TRACE(std::string(d.File) + ": " + d.Why);
  const std::string path = TestData(std::string("bmpsuite/") + d.File);
  auto manifest = Manifest().find(d.File);
  // Also guards the dereference of manifest further down.
  ASSERT_NE(manifest, Manifest().end());

  // The two refusals return at once, since no graphic exists to inspect; the remaining outcomes
  // only break out to the loading below.
  switch (d.What) {
    case Outcome::Refused:
      EXPECT_EQ(Message(path), "Bitmap image is not valid");
      return;
    case Outcome::TooLarge:
      EXPECT_EQ(Message(path), "Out of system resources");
      return;
    case Outcome::SizeOnly:
    case Outcome::OwnTest:
    case Outcome::Damaged:
    case Outcome::Pixels:
    case Outcome::WithinOne:
      break;
  }
  std::unique_ptr<pictures::TGraphic> graphic;
  // On failure Message loads the file a second time to show the exception text.
  ASSERT_NO_THROW(graphic = rt::LoadGraphicFromFile(path)) << Message(path);
  ASSERT_EQ(graphic->Kind(), pictures::TGraphicKind::Bitmap);
  const auto& bitmap = static_cast<const pictures::TBitmap&>(*graphic);

  // Copied, not referenced, so the override below can replace the list without touching the shared
  // manifest.
  std::vector<std::string> references = manifest->second.References;
  // A decision's own reference replaces the MANIFEST's list entirely; it is not added to it.
  if (d.Reference != nullptr) references = {d.Reference};
  // The one SizeOnly file is checked for its size and for a readable top-left pixel only.
  if (d.What == Outcome::SizeOnly) {
    EXPECT_EQ(bitmap.Width(), 127);
    EXPECT_EQ(bitmap.Height(), 32);
    EXPECT_NE(bitmap.GetPixel(0, 0), pictures::CLR_INVALID);
    return;
  }
  // Loading as a bitmap is the whole check here; the named tests at the end compare these pixels.
  if (d.What == Outcome::OwnTest) return;
  // A damaged file must still give every pixel a colour and read the same both ways; only when a
  // reference exists does it go on to the comparison below.
  if (d.What == Outcome::Damaged) {
    // Every pixel reads a colour, the same pixel by pixel and row by row.
    std::vector<pictures::TColor> row(static_cast<std::size_t>(bitmap.Width()));
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      bitmap.ReadRow(y, 0, row);
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
        ASSERT_NE(row[static_cast<std::size_t>(x)], pictures::CLR_INVALID) << x << "," << y;
        ASSERT_EQ(row[static_cast<std::size_t>(x)], bitmap.GetPixel(x, y)) << x << "," << y;
      }
    }
    // With no reference the consistency check above is the whole test.
    if (references.empty()) return;
  }
  // Every loading outcome that reaches here needs at least one reference, from the MANIFEST or
  // from the decision.
  ASSERT_FALSE(references.empty()) << "a loaded file needs a reference";
  std::string results;
  // References are tried in order and the first one that matches ends the test as a pass; each
  // miss adds its reason to results.
  for (const std::string& name : references) {
    const RgbaImage ref = ReadPngReference(TestData("bmpsuite/ref/" + name));
    // A reference of another size cannot be compared pixel by pixel, so it is noted and skipped.
    if (ref.Width != bitmap.Width() || ref.Height != bitmap.Height()) {
      results += " " + name + ": size differs;";
      continue;
    }
    // WithinOne allows a difference of 1 per channel; every other outcome needs exact colours.
    const int mismatches = Mismatches(bitmap, ref, d.What == Outcome::WithinOne ? 1 : 0);
    if (mismatches == 0) return;
    results += " " + name + ": " + std::to_string(mismatches) + " pixels differ;";
  }
  // Reached only when no reference matched; results lists each reference with why it failed.
  ADD_FAILURE() << "matches no reference:" << results;
}

// gtest names allow only letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<Decision>& info) {
  std::string name = info.param.File;
  // Drops the four-character extension, then every other character becomes "_": "b/pal8-0.bmp"
  // becomes "b/pal8-0" and then "b_pal8_0".
  name = name.substr(0, name.size() - 4);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// One test per entry of kDecisions, each named by CaseName.
INSTANTIATE_TEST_SUITE_P(Manifest, BmpSuiteFile, ::testing::ValuesIn(kDecisions), CaseName);

// pal8badindex is pal8.bmp's picture with a palette of 101 colours, and
// indices past them. Those read black; the others read their palette colour.
TEST(BmpSuite, PaletteIndexPastTheStoredColoursReadsBlack) {
  // The expected colours come from the file's own bytes, since the suite gives this file no
  // reference.
  const std::string bad = TestData("bmpsuite/b/pal8badindex.bmp");
  const std::string bytes = testing_support::ReadFile(bad);
  const auto graphic = rt::LoadGraphicFromFile(bad);
  const auto& bitmap = static_cast<const pictures::TBitmap&>(*graphic);
  ASSERT_EQ(bitmap.Width(), 127);
  ASSERT_EQ(bitmap.Height(), 64);
  // A 14-byte file header then a 40-byte info header, so the palette starts at byte 54.
  const std::size_t paletteAt = 14 + 40;
  // 54 plus 101 palette entries of 4 bytes each: 54 + 404 = 458.
  const std::size_t pixelsAt = 458;
  // 127 one-byte pixels padded to a multiple of 4 bytes gives 128.
  const std::size_t stride = 128;
  int pastPalette = 0;
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 127; ++x) {
      // Rows are stored bottom-up, so picture row y is stored row 63 - y; row 0 is the last of the
      // 64.
      const auto index = static_cast<unsigned char>(bytes[pixelsAt + static_cast<std::size_t>(63 - y) * stride +
                                                          static_cast<std::size_t>(x)]);
      // An index of 101 or more keeps this 0, black.
      pictures::TColor expected = 0;
      if (index < 101) {
        const std::size_t at = paletteAt + index * 4u;
        // A palette entry holds blue, green, red; the colour puts red in the low byte, green above
        // it and blue above that.
        expected = static_cast<unsigned char>(bytes[at + 2]) | (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                   (static_cast<unsigned char>(bytes[at]) << 16);
      } else {
        ++pastPalette;
      }
      ASSERT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y << " index " << int(index);
    }
  }
  // Without at least one out-of-range index the test would never check the black case.
  EXPECT_GT(pastPalette, 0);
}

// rgb24prof2 stores rgb24's picture with red and green exchanged and a
// profile that exchanges them back. Drawing a bitmap applies no profile, so
// the colours read are the stored ones.
TEST(BmpSuite, EmbeddedProfileIsNotApplied) {
  // Compared with rgb24's reference, not rgb24prof2's own, since that one has the profile applied.
  const auto graphic = rt::LoadGraphicFromFile(TestData("bmpsuite/q/rgb24prof2.bmp"));
  const auto& bitmap = static_cast<const pictures::TBitmap&>(*graphic);
  const RgbaImage ref = ReadPngReference(TestData("bmpsuite/ref/rgb24.png"));
  ASSERT_EQ(bitmap.Width(), ref.Width);
  ASSERT_EQ(bitmap.Height(), ref.Height);
  for (std::int32_t y = 0; y < ref.Height; ++y)
    for (std::int32_t x = 0; x < ref.Width; ++x) {
      // The reference's green goes to the low byte and its red to the next, blue staying third:
      // the red–green exchange the file stores.
      const pictures::TColor exchanged =
          ref.At(x, y, 1) | (std::uint32_t{ref.At(x, y, 0)} << 8) | (std::uint32_t{ref.At(x, y, 2)} << 16);
      // An exact match, so any profile the loader applied would show up as differing pixels.
      ASSERT_EQ(bitmap.GetPixel(x, y), exchanged) << x << "," << y;
    }
}

}  // namespace
