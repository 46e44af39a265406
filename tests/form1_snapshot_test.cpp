// A picture is what its file held when it was opened: overwriting,
// truncating, deleting or replacing the file afterwards changes neither what
// the picture box shows nor what identification computes, and the file is not
// held open. For every kind of bitmap, held whole and held by its corner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "tests/BmpBuilder.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

using testing_support::BmpFields;
using testing_support::WriteFile;

// Stored rows of any uncompressed depth from the stored value of each pixel
// (a palette index, or the packed colour), padded to 4 bytes.
std::string StoredRows(int bits, std::int32_t width, std::int32_t height, bool topDown,
                       const std::function<std::uint32_t(std::int32_t, std::int32_t)>& value) {
  // Row bytes are bits per row rounded up to a multiple of 32, then divided by 8. For example, 41
  // pixels at 1 bit give (41+31)/32*4 = 8 bytes, and at 24 bits give 124 bytes for 123 bytes of
  // data.
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  std::string out;
  for (std::int32_t i = 0; i < height; ++i) {
    // Bottom-up files store the picture's last row first, so stored row i holds picture row
    // height-1-i.
    const std::int32_t y = topDown ? i : height - 1 - i;
    std::string row(stride, '\0');
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
      if (bits < 8) {
        // Depths below 8 pack pixels from the high bits down. At 4 bits, x=0 shifts by 4 into the
        // high nibble and x=1 shifts by 0 into the low one. OR-ing works only because the row
        // starts zero-filled.
        row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (v << (8 - bits - bit % 8)));
      } else {
        // Depths of 8 and more write bits/8 bytes per pixel, least significant byte first.
        for (int b = 0; b < bits / 8; ++b) row[bit / 8 + static_cast<std::size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
      }
    }
    out += row;
  }
  return out;
}

// RLE data of one index everywhere: runs of at most 254 pixels a row.
std::string RleRows(bool four, std::int32_t width, std::int32_t height, unsigned index) {
  std::string out;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; x += 254) {
      out.push_back(static_cast<char>(std::min(254, width - x)));
      // In RLE4 the value byte holds two indices that alternate along the run. Multiplying by 0x11
      // puts the same index in both nibbles, so index 1 becomes 0x11.
      out.push_back(static_cast<char>(four ? index * 0x11 : index));
    }
    // A 0,0 pair ends each line, and the 0,1 pair appended below ends the bitmap.
    out += std::string("\0\0", 2);
  }
  return out + std::string("\0\1", 2);
}

// A kind of bitmap: the file of a black or a white picture of it.
struct TKind {
  const char* Name;
  std::function<std::string(std::int32_t width, std::int32_t height, bool white)> Make;
};
void PrintTo(const TKind& k, std::ostream* os) { *os << k.Name; }

// Every indexed kind has black at index 0 and white at index 1, so white pictures store 1 and
// black ones store 0 throughout.
TKind Indexed(const char* name, int bits, std::uint32_t headerSize = 40) {
  return {name, [=](std::int32_t w, std::int32_t h, bool white) {
            BmpFields s;
            s.HeaderSize = headerSize;
            s.Width = w;
            s.Height = h;
            s.BitCount = static_cast<std::uint16_t>(bits);
            s.Palette = {0x000000, 0xFFFFFF};
            // A 12-byte header carries no colour count, so its palette is filled out to all 2^bits
            // entries. The extra entries are grey and never used.
            if (headerSize == 12) s.Palette.resize(std::size_t{1} << bits, 0x808080);
            s.Pixels = StoredRows(bits, w, h, false, [white](std::int32_t, std::int32_t) { return white ? 1u : 0u; });
            return s.Bytes();
          }};
}

// whiteValue is the stored value of a white pixel at that depth. Non-empty masks select
// compression 3 (bit fields). A negative height marks a top-down file, matching the row order
// StoredRows is given.
TKind Packed(const char* name, int bits, std::uint32_t whiteValue, std::vector<std::uint32_t> masks = {},
             bool topDown = false) {
  return {name, [=](std::int32_t w, std::int32_t h, bool white) {
            BmpFields s;
            s.Width = w;
            s.Height = topDown ? -h : h;
            s.BitCount = static_cast<std::uint16_t>(bits);
            s.Compression = masks.empty() ? 0 : 3;
            s.Masks = masks;
            s.Pixels = StoredRows(bits, w, h, topDown, [=](std::int32_t, std::int32_t) { return white ? whiteValue : 0u; });
            return s.Bytes();
          }};
}

TKind Rle(const char* name, bool four) {
  return {name, [=](std::int32_t w, std::int32_t h, bool white) {
            BmpFields s;
            s.Width = w;
            s.Height = h;
            s.BitCount = four ? 4 : 8;
            // Compression 1 is 8-bit RLE and 2 is 4-bit RLE; both use the two-entry palette.
            s.Compression = four ? 2 : 1;
            s.Palette = {0x000000, 0xFFFFFF};
            s.Pixels = RleRows(four, w, h, white ? 1 : 0);
            return s.Bytes();
          }};
}

const TKind kKinds[] = {
    Indexed("pal1", 1),
    Indexed("pal2", 2),
    Indexed("pal4", 4),
    Indexed("pal8", 8),
    Indexed("pal8_os2", 8, 12),
    Indexed("pal8_os2v2", 8, 64),
    Packed("rgb16", 16, 0x7FFF),
    Packed("rgb16_565", 16, 0xFFFF, {0xF800, 0x07E0, 0x001F}),
    Packed("rgb24", 24, 0xFFFFFF),
    Packed("rgb24_top_down", 24, 0xFFFFFF, {}, true),
    Packed("rgb32", 32, 0xFFFFFF),
    Packed("rgb32_bitfields", 32, 0xFFFFFF, {0x00FF0000, 0x0000FF00, 0x000000FF}),
    Rle("rle8", false),
    Rle("rle4", true),
};

struct TSize {
  std::int32_t Width, Height;
};

// What happens to the file after it was opened.
struct TAction {
  const char* Name;
  std::function<void(const std::string& path, const std::string& white)> Do;
};

// Each action changes the file after it was opened, so identification would see white if it read
// the path again.
const TAction kActions[] = {
    {"overwritten_in_place", [](const std::string& path, const std::string& white) { WriteFile(path, white); }},
    {"replaced_by_a_renamed_file",
     [](const std::string& path, const std::string& white) {
       // Writing a new file and renaming it over the old one swaps the directory entry instead of
       // rewriting the opened file's data.
       WriteFile(path + ".new", white);
       std::filesystem::rename(path + ".new", path);
     }},
    {"cut_to_its_headers", [](const std::string& path, const std::string&) { std::filesystem::resize_file(path, 100); }},
    {"emptied", [](const std::string& path, const std::string&) { std::filesystem::resize_file(path, 0); }},
    {"deleted", [](const std::string& path, const std::string&) { std::filesystem::remove(path); }},
    {"replaced_by_a_folder",
     [](const std::string& path, const std::string&) {
       // The file must be removed first, because create_directory does not replace an existing
       // file.
       std::filesystem::remove(path);
       std::filesystem::create_directory(path);
     }},
};

// The descriptors of this process open on the file.
int DescriptorsOn(const std::string& path) {
  const std::filesystem::path file = std::filesystem::canonical(path);
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target == file) ++open;
  }
  return open;
}

class Form1Snapshot : public Form1Test, public ::testing::WithParamInterface<std::tuple<TKind, TSize>> {};

TEST_P(Form1Snapshot, TheOpenedPictureStaysWhatWasLoaded) {
  const auto& [kind, size] = GetParam();
  // Both files are built with the same kind and size, so only the pixel values differ between what
  // was opened and what replaces it.
  const std::string black = kind.Make(size.Width, size.Height, false);
  const std::string white = kind.Make(size.Width, size.Height, true);
  std::vector<std::string> probeLines;
  // The probe listing is the black sample's features indented by two spaces, as ProbeLine writes
  // them.
  for (const std::string& text : FeatureTexts(TSample::Black)) probeLines.push_back("  " + text);
  // Mode 1 is the analysis mode, where Button1 opens the probe and Button4 identifies it.
  SelectMode(1);
  int round = 0;
  for (const TAction& action : kActions) {
    SCOPED_TRACE(action.Name);
    // round++ gives each action a fresh file and also counts the identifications done so far.
    const std::string path = dir / ("probe" + std::to_string(round++) + ".bmp");
    WriteFile(path, black);
    dialogs.Answers = {path};
    Click(form->Button1);
    // The streamed message is evaluated only when the assertion fails, so Boxes()[0] is never read
    // from an empty list.
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
    EXPECT_EQ(DescriptorsOn(path), 0) << "the file is still open";
    // Keeping the graphic pointer lets the check after identification prove the box still holds
    // the same object.
    const pictures::TGraphic* shown = form->Image1.Picture.Graphic();

    action.Do(path, white);
    Click(form->Button4);
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
    const std::vector<std::string> listing = Lines(form->Memo2);
    ASSERT_GE(listing.size(), 20u);
    // Only the last 20 lines are compared, since each round appends another listing to Memo2.
    EXPECT_EQ(std::vector<std::string>(listing.end() - 20, listing.end()), probeLines);
    // Each identification appends a 47-line report block, so after round n Memo4 holds 47*n lines.
    EXPECT_EQ(Lines(form->Memo4).size(), 47u * static_cast<std::size_t>(round));

    // The box shows the black picture, as far as it can at any scale.
    ASSERT_EQ(form->Image1.Picture.Graphic(), shown);
    const pictures::TBitmap* bitmap = form->Image1.Picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    // Only the corner a bitmap keeps is compared, up to kBmpKeptColumns by kBmpKeptRows. This is
    // why the larger size exceeds both limits.
    const std::int32_t columns = std::min(size.Width, pictures::kBmpKeptColumns);
    const std::int32_t rows = std::min(size.Height, pictures::kBmpKeptRows);
    std::vector<pictures::TColor> row(static_cast<std::size_t>(columns));
    for (std::int32_t y = 0; y < rows; ++y) {
      bitmap->ReadRow(y, 0, row);
      ASSERT_EQ(row, std::vector<pictures::TColor>(row.size(), 0)) << "row " << y;
    }
  }
}

// Builds names such as "rgb24_41x37" from the kind and the size.
std::string SnapshotName(const ::testing::TestParamInfo<std::tuple<TKind, TSize>>& info) {
  const TSize& size = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).Name) + "_" + std::to_string(size.Width) + "x" +
         std::to_string(size.Height);
}

// Held whole, and larger than the corner a bitmap keeps either way.
INSTANTIATE_TEST_SUITE_P(Kinds, Form1Snapshot,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::Values(TSize{41, 37}, TSize{pictures::kBmpKeptColumns + 9,
                                                                                   pictures::kBmpKeptRows + 7})),
                         SnapshotName);

}  // namespace
}  // namespace form1_test
