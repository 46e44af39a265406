// Names compared without regard to case fold the ASCII letters only, in any
// locale: picture extensions and the application's title, under the Turkish
// locale where the C library's tolower leaves "I" as it is.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "runtime/components/ErrorBox.h"
#include "runtime/components/Picture.h"
#include "runtime/text/AsciiCase.h"
#include "runtime/text/Exception.h"
#include "tests/TestSupport.h"

namespace {

using testing_support::CtypeLocaleScope;
using testing_support::Hex;
using testing_support::ScratchDir;
using testing_support::TestData;

class TurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok()) << testing_support::kTurkishLocale << " is not installed: run scripts/bootstrap";
    // What the folding must not rely on. The result passes through a
    // volatile: the compiler takes tolower's result to be no capital letter.
    volatile int lowered = std::tolower('I');
    ASSERT_EQ(lowered, 'I');
  }
  CtypeLocaleScope locale_{testing_support::kTurkishLocale};
};

TEST_F(TurkishLocale, OnlyAsciiLettersFold) {
  struct Case {
    std::string Text, Lower;
  } cases[] = {
      {"PHOTO.ICO", "photo.ico"},
      {"BMP", "bmp"},
      {"Wmf", "wmf"},
      {"@[`{", "@[`{"},                              // the neighbours of the letters
      {Hex("C4 B0 49"), Hex("C4 B0 69")},            // UTF-8 capital dotted I stays
      {Hex("A4 A4 41"), Hex("A4 A4 61")},            // a Big5 character stays
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::AsciiLower(c.Text), c.Lower) << c.Text;
}

TEST_F(TurkishLocale, ExtensionsInCapitalsOpen) {
  ScratchDir dir;
  struct Case {
    const char* From;
    const char* As;
  } cases[] = {
      {"bmpsuite/g/pal8.bmp", "PHOTO.BMP"},
      {"ico/icotool_24bit_32.ico", "PHOTO.ICO"},
      {"metafile/inkscape_drawing.emf", "DRAWING.EMF"},
      {"metafile/inkscape_drawing.wmf", "DRAWING.WMF"},
      {"ico/icotool_24bit_32.ico", "Mixed.IcO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.As);
    const std::string path = dir / c.As;
    std::filesystem::copy_file(TestData(c.From), path);
    EXPECT_NO_THROW(rt::LoadGraphicFromFile(path));
  }
  try {
    rt::LoadGraphicFromFile(dir / "PHOTO.PNG");
    ADD_FAILURE() << "loaded";
  } catch (const rt::Exception& e) {
    EXPECT_EQ(e.Message, "Unknown picture file extension (.PNG)");
  }
}

TEST_F(TurkishLocale, TheTitleFoldsAsciiOnly) {
  EXPECT_EQ(rt::ApplicationTitle("/usr/bin/FACEID"), "Faceid");
  EXPECT_EQ(rt::ApplicationTitle("/opt/IMAGE.BIN"), "Image");
  EXPECT_EQ(rt::ApplicationTitle("/opt/" + Hex("C4 B0 5A 4D 49 52")), Hex("C4 B0 7A 6D 69 72"));
}

}  // namespace
