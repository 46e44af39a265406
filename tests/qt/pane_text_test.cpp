// The one mapping between a pane's bytes and its widget's document: which
// characters Qt's document breaks blocks at, found by feeding it every code
// point, and that any text of the code page shows as many blocks as it has
// segments and turns back into the same bytes.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <functional>
#include <string>

#include "qt/QtText.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/TextPane.h"
#include "tests/TestSupport.h"

namespace qt_test {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void Push(QString& text, char32_t c) {
  const QChar units[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
  if (QChar::requiresSurrogates(c))
    text.append(units, 2);
  else
    text.append(QChar(static_cast<char16_t>(c)));
}

// Every code point after an "x": the "x"s keep characters that might pair
// (CR LF) apart.
QString EveryCodePoint() {
  QString text;
  text.reserve(2 * 0x110000 + 0x10000);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (IsSurrogate(c)) continue;
    text.append(QLatin1Char('x'));
    Push(text, c);
  }
  return text;
}

// Qt makes text a document in several ways: the pane's Reset and Append,
// and a paste. In each, exactly the characters IsDocumentBreak names end a
// block, and every other one stays as it is.
TEST(PaneText, TheDocumentBreaksBlocksAtTheCharactersTheMappingShowsAsBytes) {
  const QString every = EveryCodePoint();
  struct Way {
    const char* Name;
    std::function<void(QTextDocument&)> Fill;
  } ways[] = {
      {"set as plain text", [&](QTextDocument& doc) { doc.setPlainText(every); }},
      {"inserted at a cursor", [&](QTextDocument& doc) { QTextCursor(&doc).insertText(every); }},
      {"pasted as a fragment",
       [&](QTextDocument& doc) { QTextCursor(&doc).insertFragment(QTextDocumentFragment::fromPlainText(every)); }},
  };
  QString expected = every;
  int breaks = 0;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    if (!expected[i].isSurrogate() && qtface::IsDocumentBreak(expected[i].unicode())) {
      expected[i] = QChar::ParagraphSeparator;
      ++breaks;
    }
  }
  ASSERT_GT(breaks, 0);
  for (const Way& way : ways) {
    QTextDocument doc;
    way.Fill(doc);
    const QString raw = doc.toRawText();
    ASSERT_EQ(raw.size(), expected.size()) << way.Name;
    qsizetype differs = 0;
    while (differs < raw.size() && raw[differs] == expected[differs]) ++differs;
    EXPECT_EQ(differs, raw.size()) << way.Name << ": code point after U+"
                                   << QString::number(every[differs].unicode(), 16).toStdString()
                                   << " became U+" << QString::number(raw[differs].unicode(), 16).toStdString();
    EXPECT_EQ(doc.blockCount(), breaks + 1) << way.Name;
  }
}

// Every character of the code page, and every byte that forms none, sits in
// one line: shown, it is one block, and it comes back as the same bytes.
TEST(PaneText, EveryTextShowsOneBlockASegmentAndComesBackAsItsBytes) {
  struct Page {
    const char* Name;
    std::function<void(std::string&)> Characters;
  } pages[] = {
      {"UTF-8",
       [](std::string& line) {
         for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
           if (IsSurrogate(c)) continue;
           line += 'x';
           QString one;
           Push(one, c);
           line += one.toStdString();
         }
         // Bytes of no character, among them the halves of breaks.
         line += std::string("\xE2\x80\xFF\x80\xA9\xEF\xB7", 7);
       }},
      {"BIG5",
       [](std::string& line) {
         for (int lead = 0x80; lead <= 0xFF; ++lead) {
           line += static_cast<char>(lead);
           for (int trail = 0x40; trail <= 0xFF; ++trail) {
             line += 'x';
             line += static_cast<char>(lead);
             line += static_cast<char>(trail);
           }
         }
       }},
  };
  for (const Page& page : pages) {
    testing_support::CodePageScope scope(page.Name);
    ASSERT_TRUE(scope.Ok()) << page.Name;
    std::string line;
    page.Characters(line);
    for (char c = 1; c < 0x20; ++c)
      if (c != '\r' && c != '\n') line += c;
    const std::string text = "first\r\n" + line + "\r\n\r\nlast";
    rt::TTextPane pane;
    pane.SetText(text);
    QTextDocument doc;
    doc.setPlainText(qtface::PaneDisplayText(text));
    ASSERT_EQ(static_cast<std::size_t>(doc.blockCount()), pane.SegmentCount()) << page.Name;
    EXPECT_EQ(qtface::PaneTextFromDocument(doc.toRawText()), text) << page.Name;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      const auto i = static_cast<std::size_t>(block.blockNumber());
      const std::string segment = text.substr(pane.SegmentStart(i), pane.SegmentEnd(i) - pane.SegmentStart(i));
      EXPECT_EQ(qtface::PaneTextFromDocument(block.text()), segment) << page.Name << " block " << i;
      EXPECT_EQ(qtface::PaneDisplayText(segment), block.text()) << page.Name << " block " << i;
    }
  }
}

}  // namespace
}  // namespace qt_test
