// What a screen reader is told of a picture, for pictures other programs wrote.
#include <gtest/gtest.h>

#include "runtime/components/Picture.h"
#include "runtime/components/PictureDescription.h"
#include "runtime/text/CodePage.h"
#include "tests/TestSupport.h"

namespace {

// Joins the test data folder and a relative name with a slash.
std::string Data(const char* name) { return std::string(FACEID_TESTDATA) + "/" + name; }

TEST(PictureDescription, TellsTheFileNameKindAndSize) {
  // The expected texts below are UTF-8 literals, so the code page is set to UTF-8 first; the test
  // stops if it cannot be set.
  testing_support::CodePageScope utf8("UTF-8");
  ASSERT_TRUE(utf8.Ok());
  struct Case {
    const char* file;
    const char* kind;
  } cases[] = {
      {"bmpsuite/g/pal8.bmp", "點陣圖"},
      {"ico/icotool_8bit_32.ico", "圖示"},
      {"metafile/inkscape_drawing.emf", "增強型中繼檔"},
      {"metafile/inkscape_drawing.wmf", "中繼檔"},
  };
  for (const Case& c : cases) {
    rt::TPicture picture;
    picture.LoadFromFile(Data(c.file));
    const pictures::TGraphic& graphic = *picture.Graphic();
    // The name is the part after the last slash; with no slash, rfind gives npos and npos + 1
    // wraps to 0, keeping the whole string.
    const std::string name = std::string(c.file).substr(std::string(c.file).rfind('/') + 1);
    // The size comes from the loaded graphic itself, so the expectation follows whatever
    // dimensions the loader reads.
    const std::string size = std::to_string(graphic.Width()) + " × " + std::to_string(graphic.Height()) + " 像素";
    EXPECT_EQ(rt::DescribePicture(&graphic, picture.FileName()), name + "，" + c.kind + "，" + size) << c.file;
  }
}

TEST(PictureDescription, APictureMadeHereHasNoNameAndNoneIsEmpty) {
  testing_support::CodePageScope utf8("UTF-8");
  ASSERT_TRUE(utf8.Ok());
  rt::TPicture picture;
  // A picture with nothing loaded gets the fixed "no picture" text.
  EXPECT_EQ(rt::DescribePicture(picture.Graphic(), picture.FileName()), "沒有圖片");
  picture.LoadFromFile(Data("bmpsuite/g/pal8.bmp"));
  EXPECT_EQ(rt::DescribePicture(picture.Graphic(), picture.FileName()), "pal8.bmp，點陣圖，127 × 64 像素");
  // A picture assigned in the program forgets the file the last one came from.
  picture.Assign(rt::LoadGraphicFromFile(Data("ico/icotool_8bit_32.ico")));
  // Only kind and size remain, with no leading name and comma.
  EXPECT_EQ(rt::DescribePicture(picture.Graphic(), picture.FileName()), "圖示，32 × 32 像素");
}

TEST(PictureDescription, IsInTheSystemCodePage) {
  testing_support::CodePageScope big5("BIG5");
  ASSERT_TRUE(big5.Ok());
  // The expectation is the same UTF-8 text re-encoded to BIG5.
  EXPECT_EQ(rt::DescribePicture(nullptr, {}), rt::EncodeUtf8As("沒有圖片", "BIG5").value());
}

}  // namespace
