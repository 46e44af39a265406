// Text panes at their capacity, in the real window offscreen: the largest
// text they hold shows whole, a larger file is refused without harm, a line
// too long to wrap at words wraps anywhere, and edits that span lines write
// back only what they touched, leaving the model as the pane shows it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <string>

#include "qt/QtText.h"
#include "runtime/text/TextPane.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

std::string Shown(QPlainTextEdit* pane) { return qtface::PaneTextFromDocument(pane->document()->toRawText()); }


class PaneScaleTest : public WindowTest {
 protected:
  void Load(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name.c_str());
    WriteFile(path, bytes);
    dialogs.Answers.push_back(path);
    QTest::mouseClick(Widget("Button5"), Qt::LeftButton);
    QApplication::processEvents();
  }
};

// 64 MiB of line breaks would be 32 million lines: beyond the capacity, it
// is refused from its size, and the window goes on.
TEST_F(PaneScaleTest, A64MiBFileOfLineBreaksIsRefusedAndTheWindowGoesOn) {
  std::string breaks;
  breaks.reserve(std::size_t{64} << 20);
  while (breaks.size() < (std::size_t{64} << 20)) breaks += "\r\n";
  Load("breaks.txt", breaks);
  ASSERT_EQ(messages.Boxes.size(), 1u);
  EXPECT_EQ(messages.Boxes[0].Text, "Text exceeds memo capacity.");
  EXPECT_EQ(form->Memo3.Lines.Count(), 0);
  EXPECT_EQ(Shown(Widget<QPlainTextEdit>("Memo3")), "");
  QTest::mouseClick(Widget("Button6"), Qt::LeftButton);
  EXPECT_TRUE(form->Memo1.Lines.Text().empty());
}

// The capacity counts the file's bytes: a file just under it with LF ends,
// whose text grows past it once each LF became CR LF, loads and shows, and
// one byte more than the capacity is refused.
TEST_F(PaneScaleTest, AFileUpToTheCapacityLoadsWhateverItsLineEnds) {
  std::string entries;
  for (int i = 0; entries.size() + 16 <= 4190200; ++i) entries += "p" + std::to_string(100000 + i % 900000) + ".bmp,Tom\n";
  entries.append(4190200 - entries.size(), 'x');
  Load("lf.txt", entries);
  ASSERT_TRUE(messages.Boxes.empty()) << messages.Boxes.front().Text;
  const std::int32_t lines = form->Memo3.Lines.Count();
  EXPECT_EQ(static_cast<std::size_t>(lines), 4190200 / 16 + 1);
  EXPECT_GT(form->Memo3.Lines.Text().size(), rt::TTextPane::MEMO_CAPACITY);
  EXPECT_EQ(Widget<QPlainTextEdit>("Memo3")->document()->blockCount(), lines);
  entries.append(rt::TTextPane::MEMO_CAPACITY + 1 - entries.size(), 'x');
  Load("over.txt", entries);
  ASSERT_EQ(messages.Boxes.size(), 1u);
  EXPECT_EQ(messages.Boxes[0].Text, "Text exceeds memo capacity.");
  EXPECT_EQ(form->Memo3.Lines.Count(), lines);
}

// The most lines a file of CR LF ends holds, all of them empty, load and show.
TEST_F(PaneScaleTest, TheLargestTextOfLineBreaksLoadsAndShows) {
  const std::size_t lines = rt::TTextPane::MEMO_CAPACITY / 2;
  std::string breaks;
  breaks.reserve(rt::TTextPane::MEMO_CAPACITY);
  for (std::size_t i = 0; i < lines; ++i) breaks += "\r\n";
  Load("breaks.txt", breaks);
  EXPECT_TRUE(messages.Boxes.empty());
  EXPECT_EQ(form->Memo3.Lines.Count(), static_cast<std::int32_t>(lines));
  auto* pane = Widget<QPlainTextEdit>("Memo3");
  EXPECT_EQ(pane->document()->blockCount(), static_cast<int>(lines) + 1);
  EXPECT_EQ(form->Memo3.Lines.Text().size(), breaks.size());
}

// A line with nowhere to break it at a word would cost Qt the square of its
// length to wrap at words: the pane wraps it anywhere, and goes back to
// words for a text of ordinary lines.
TEST_F(PaneScaleTest, ALineTooLongToWrapAtWordsWrapsAnywhere) {
  auto* pane = Widget<QPlainTextEdit>("Memo3");
  EXPECT_EQ(pane->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  std::string line;
  for (int i = 0; line.size() < 100000; ++i) line += "p" + std::to_string(100000 + i) + ".bmp,";
  Load("long.txt", "a.bmp,Tom\r\n" + line + "\r\n");
  EXPECT_EQ(pane->wordWrapMode(), QTextOption::WrapAnywhere);
  EXPECT_EQ(Shown(pane), form->Memo3.Lines.Text());
  Load("short.txt", "a.bmp,Tom\r\nb.bmp,Ann\r\n");
  EXPECT_EQ(pane->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Edits within a line, across lines, at the ends, undone and redone: after
// each, the model holds what the pane shows.
TEST_F(PaneScaleTest, EditsAcrossLinesLeaveTheModelAsThePaneShowsIt) {
  Load("data.txt", "l1,a\r\nl2,b\r\nl3,c\r\n");
  auto* pane = Widget<QPlainTextEdit>("Memo3");
  pane->setFocus();
  auto at = [&](int block, int column) {
    QTextCursor cursor(pane->document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    pane->setTextCursor(cursor);
  };
  struct Step {
    const char* Name;
    std::function<void()> Do;
  };
  const Step steps[] = {
      {"Enter at the end of a line, then typing",
       [&] {
         at(1, 4);
         QTest::keyClick(pane, Qt::Key_Return);
         QTest::keyClicks(pane, QStringLiteral("new"));
       }},
      {"typing over a selection across three lines",
       [&] {
         at(0, 2);
         QTextCursor cursor = pane->textCursor();
         cursor.setPosition(pane->document()->findBlockByNumber(2).position() + 1, QTextCursor::KeepAnchor);
         pane->setTextCursor(cursor);
         QTest::keyClicks(pane, QStringLiteral("X"));
       }},
      {"undo", [&] { pane->undo(); }},
      {"undo again", [&] { pane->undo(); }},
      {"redo", [&] { pane->redo(); }},
      {"Backspace at the start of a line",
       [&] {
         at(2, 0);
         QTest::keyClick(pane, Qt::Key_Backspace);
       }},
      {"Delete at the end of a line",
       [&] {
         at(0, 4);
         QTest::keyClick(pane, Qt::Key_Delete);
       }},
      {"typing after the final break",
       [&] {
         pane->moveCursor(QTextCursor::End);
         QTest::keyClicks(pane, QStringLiteral("end"));
       }},
      {"pasting lines",
       [&] {
         at(0, 0);
         pane->insertPlainText(QStringLiteral("p1\np2\n"));
       }},
      {"deleting everything",
       [&] {
         pane->selectAll();
         QTest::keyClick(pane, Qt::Key_Delete);
       }},
  };
  for (const Step& step : steps) {
    step.Do();
    EXPECT_EQ(form->Memo3.Lines.Text(), Shown(pane)) << step.Name;
    rt::TTextPane fresh;
    fresh.SetText(form->Memo3.Lines.Text());
    ASSERT_EQ(form->Memo3.Lines.Count(), fresh.Count()) << step.Name;
    for (std::int32_t i = 0; i < fresh.Count(); ++i) EXPECT_EQ(form->Memo3.Lines[i], fresh[i]) << step.Name;
  }
}

}  // namespace
}  // namespace qt_test
