#include <gtest/gtest.h>

#include <string>

#include "runtime/text/CodePage.h"
#include "runtime/text/UnicodeText.h"
#include "tests/TestSupport.h"

namespace {

using testing_support::CodePageScope;
using testing_support::Hex;

struct TWidthCase {
  const char* Utf8;
  std::size_t Utf8Width;  // under a UTF-8 code page
  std::size_t Big5Width;  // the same text in Big5
};

// Terminals under Big5 draw every double-byte character two columns wide;
// under UTF-8 only the wide East Asian ones, and combining marks take none.
TEST(DisplayWidth, CountsColumnsNotBytes) {
  const TWidthCase cases[] = {
      {"Amy", 3, 3},       {"陳大文", 6, 6}, {"Tom, 陳", 7, 7}, {"ＡＢ", 4, 4}, {"「林」", 6, 6},
      {"α", 1, 2},         {"", 0, 0},       {"a\tb", 2, 2},
  };
  for (const TWidthCase& c : cases) {
    {
      CodePageScope scope("UTF-8");
      ASSERT_TRUE(scope.Ok());
      EXPECT_EQ(rt::DisplayWidth(c.Utf8), c.Utf8Width) << c.Utf8;
    }
    CodePageScope scope("BIG5");
    ASSERT_TRUE(scope.Ok());
    const std::optional<std::string> big5 = rt::EncodeUtf8As(c.Utf8, "BIG5");
    ASSERT_TRUE(big5.has_value()) << c.Utf8;
    EXPECT_EQ(rt::DisplayWidth(*big5), c.Big5Width) << c.Utf8;
  }
  CodePageScope scope("UTF-8");
  EXPECT_EQ(rt::DisplayWidth("e\xCC\x81"), 1u);       // e and a combining acute
  EXPECT_EQ(rt::DisplayWidth("\xF0\xA0\x80\x80"), 2u);  // U+20000, beyond the basic plane
  EXPECT_EQ(rt::DisplayWidth("\xFF" "a"), 2u);          // a stray byte takes one column
}

TEST(ToUtf8, TurnsTheCodePageIntoUtf8) {
  {
    CodePageScope scope("BIG5");
    ASSERT_TRUE(scope.Ok());
    EXPECT_EQ(rt::ToUtf8(Hex("B3 AF A4 6A A4 E5")), "陳大文");
    EXPECT_EQ(rt::ToUtf8(std::string("a\x81", 2)), "a\xEF\xBF\xBD");  // a lone lead byte
  }
  CodePageScope scope("UTF-8");
  EXPECT_EQ(rt::ToUtf8("陳 \xF0\x9F\x98\x80 é"), "陳 \xF0\x9F\x98\x80 é");
  EXPECT_EQ(rt::ToUtf8("\xC3"), "\xEF\xBF\xBD");
}

}  // namespace
