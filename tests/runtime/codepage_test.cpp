#include <gtest/gtest.h>

#include "runtime/text/CodePage.h"
#include "runtime/text/Texts.h"
#include "tests/TestSupport.h"

using testing_support::CodePageScope;
using testing_support::Hex;

TEST(CodePage, BuiltInTextsFollowTheCodePage) {
  struct Case {
    const char* page;
    rt::TextId id;
    const char* hex;
  } cases[] = {
      {"BIG5", rt::TextId::ThisIs, "B3 6F AC 4F"},
      {"BIG5", rt::TextId::Classmate, "A6 50 BE C7"},
      {"BIG5", rt::TextId::AllDone, "61 6C 6C B3 42 B2 7A A7 B9 A6 A8"},
      {"UTF-8", rt::TextId::ThisIs, "E9 80 99 E6 98 AF"},
      {"UTF-8", rt::TextId::Button7Caption, "53 61 76 65 20 48 74 6D 6C"},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.page);
    ASSERT_TRUE(scope.Ok()) << c.page;
    EXPECT_EQ(rt::Text(c.id), Hex(c.hex)) << c.page << " " << rt::TextSource(c.id);
  }
}

TEST(CodePage, EveryBuiltInTextFitsBig5) {
  for (int i = 0; i < static_cast<int>(rt::TextId::Count); ++i)
    EXPECT_TRUE(rt::EncodeUtf8As(rt::TextSource(static_cast<rt::TextId>(i)), "BIG5")) << i;
}

TEST(CodePage, ACodePageThatCannotHoldTheTextsIsRefused) {
  CodePageScope utf8("UTF-8");
  EXPECT_FALSE(rt::UseCodePage("ISO-8859-1"));
  EXPECT_FALSE(rt::UseCodePage("NO-SUCH-CHARSET"));
  EXPECT_EQ(rt::CodePage(), "UTF-8");
}

TEST(CodePage, UnicodeRoundTripKeepsEveryByte) {
  // Valid text, invalid lead and trail bytes, cut-off characters, NUL, and
  // bytes that spell the reserved code points themselves.
  const std::string samples[] = {
      Hex("B3 6F AC 4F"),          Hex("80 FF A1"),    Hex("B3"),          Hex("41 00 42"),
      Hex("E9 80 99 E6 98 AF"),    Hex("E9 80"),       Hex("ED A0 80"),    Hex("EF 9C 80 EF 9F BF"),
      Hex("C0 AF F4 90 80 80 FE"), Hex("A1 40 F9 FE"), std::string("plain ascii\r\n"),
  };
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (const char* page : {"BIG5", "UTF-8"}) {
    CodePageScope scope(page);
    ASSERT_TRUE(scope.Ok());
    for (const std::string& s : samples) EXPECT_EQ(rt::FromUnicode(rt::ToUnicode(s)), s) << page;
    EXPECT_EQ(rt::FromUnicode(rt::ToUnicode(all)), all) << page;
  }
}

TEST(CodePage, TextDecodesToTheCharactersItSpells) {
  {
    CodePageScope scope("BIG5");
    EXPECT_EQ(rt::ToUnicode(Hex("B3 6F AC 4F")), u"這是");
    // A lead byte with no trail byte is no character.
    EXPECT_EQ(rt::ToUnicode(Hex("41 B3")), (std::u16string{u'A', char16_t(rt::kRawByteBase + 0xB3)}));
  }
  {
    CodePageScope scope("UTF-8");
    EXPECT_EQ(rt::ToUnicode(Hex("E9 80 99 E6 98 AF")), u"這是");
    EXPECT_EQ(rt::ToUnicode(Hex("F0 9F 98 80")), u"\U0001F600");
  }
}

TEST(CodePage, TypedCharactersTheCodePageCannotHoldBecomeQuestionMarks) {
  struct Case {
    const char* page;
    std::u16string typed;
    std::string bytes;
  } cases[] = {
      {"BIG5", u"這是", Hex("B3 6F AC 4F")},
      {"BIG5", u"a\u00E9b", "a?b"},
      {"BIG5", u"\U0001F600", "?"},
      {"BIG5", std::u16string(1, char16_t(0xD800)), "?"},
      {"UTF-8", u"\u00E9", Hex("C3 A9")},
      {"UTF-8", std::u16string(1, char16_t(0xDC00)), "?"},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.page);
    EXPECT_EQ(rt::FromUnicode(c.typed), c.bytes) << c.page;
  }
}

// Every character seen once is remembered: a text decodes and encodes the
// same the first time and every time after, whatever came before it, in a
// code page of two-byte characters and in one of up to four.
TEST(CodePage, EveryPairOfBytesRoundTripsTheSameEachTime) {
  for (const char* page : {"BIG5", "GB18030", "UTF-8"}) {
    CodePageScope scope(page);
    ASSERT_TRUE(scope.Ok()) << page;
    std::string all;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0; trail <= 0xFF; ++trail) {
        const std::string pair = {static_cast<char>(lead), static_cast<char>(trail), 'x'};
        const std::u16string first = rt::ToUnicode(pair);
        ASSERT_EQ(rt::FromUnicode(first), pair) << page << " " << lead << " " << trail;
        ASSERT_EQ(rt::ToUnicode(pair), first) << page << " " << lead << " " << trail;
        all += pair;
      }
    }
    EXPECT_EQ(rt::FromUnicode(rt::ToUnicode(all)), all) << page;
  }
}
