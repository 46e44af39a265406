// Edits in the real window's panes, as a user makes them: pastes from a
// clipboard that holds nothing, and labels holding characters Qt's document
// would take as breaks, typed at and trained on.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <string>

#include "qt/PaneView.h"
#include "qt/QtText.h"
#include "runtime/text/CodePage.h"
#include "tests/TestSupport.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

std::string Shown(QPlainTextEdit* pane) { return qtface::PaneTextFromDocument(pane->document()->toRawText()); }

const char* const kPanes[] = {"Memo1", "Memo2", "Memo3", "Memo4"};

class PaneEditTest : public WindowTest {
 protected:
  void Load(const std::string& bytes) {
    const std::string path = Path("data.txt");
    WriteFile(path, bytes);
    dialogs.Answers.push_back(path);
    QTest::mouseClick(Widget("Button5"), Qt::LeftButton);
    QApplication::processEvents();
  }
  rt::TMemo& Memo(const std::string& name) {
    if (name == "Memo1") return form->Memo1;
    if (name == "Memo2") return form->Memo2;
    if (name == "Memo3") return form->Memo3;
    return form->Memo4;
  }
};

// A clipboard no program owns (after login, or once its owner quit) offers
// data of no formats on X11, which Qt 6.4's own paste crashed on. Every way
// of pasting in every pane, before and after a data file was loaded, then
// pastes nothing; text on the clipboard still pastes.
TEST_F(PaneEditTest, APasteFromAClipboardThatHoldsNothingPastesNothing) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (const bool loaded : {false, true}) {
    if (loaded) Load("a.bmp,Tom\r\nb.bmp,Ann\r\n");
    for (const char* name : kPanes) {
      SCOPED_TRACE(std::string(name) + (loaded ? " after a data file" : ""));
      auto* pane = Widget<qtface::TPaneView>(name);
      const std::string before = Memo(name).Lines.Text();
      clipboard->setMimeData(new QMimeData);
      QTest::mouseClick(pane->viewport(), Qt::LeftButton);
      QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
      QTest::keyClick(pane, Qt::Key_Insert, Qt::ShiftModifier);
      QTest::mouseClick(pane->viewport(), Qt::MiddleButton);
      // Data with no text in it (a picture, HTML alone) pastes nothing either.
      auto* html = new QMimeData;
      html->setHtml(QStringLiteral("<table><tr><td>cell</td></tr></table>"));
      clipboard->setMimeData(html);
      QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
      QApplication::processEvents();
      EXPECT_EQ(Memo(name).Lines.Text(), before);
      EXPECT_TRUE(pane->InStep());
      EXPECT_EQ(pane->document()->blockCount(), static_cast<int>(Memo(name).Lines.SegmentCount()));

      clipboard->setText(QStringLiteral("pasted\n"));
      pane->moveCursor(QTextCursor::End);
      QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
      QApplication::processEvents();
      EXPECT_EQ(Memo(name).Lines.Text(), before + "pasted\r\n");
      EXPECT_EQ(Shown(pane), Memo(name).Lines.Text());
    }
  }
  EXPECT_TRUE(messages.Boxes.empty());
}

class Utf8PaneEditTest : public PaneEditTest {
 protected:
  testing_support::CodePageScope page{"UTF-8"};
};

// Labels holding U+2029, U+FDD0 and U+FDD1, which Qt's document takes as
// block and frame breaks, in a file with CR line ends: each entry is one
// line of the pane, typing at a line's end changes that line alone, and
// training then identifying names each entry by its own label.
TEST_F(Utf8PaneEditTest, LabelsHoldingDocumentBreaksStayOnTheirOwnLines) {
  ASSERT_TRUE(page.Ok());
  const std::string people = std::string(FACEID_SOURCE_DIR) + "/samples/people/";
  std::string labels[] = {"A\xE2\x80\xA9my", "B\xEF\xB7\x90" "en", "Ch\xEF\xB7\x91" "en"};
  const std::string pictures[] = {people + "amy_1.bmp", people + "ben_1.bmp", people + "chen_1.bmp"};
  std::string data;
  for (int i = 0; i < 3; ++i) data += pictures[i] + "," + labels[i] + "\r";
  Load(data);
  auto* pane = Widget<QPlainTextEdit>("Memo3");
  ASSERT_EQ(form->Memo3.Lines.Count(), 3);
  EXPECT_EQ(pane->document()->blockCount(), 4);

  // "X" typed at the end of the second entry's line.
  pane->setFocus();
  QTextCursor cursor(pane->document()->findBlockByNumber(1));
  cursor.movePosition(QTextCursor::EndOfBlock);
  pane->setTextCursor(cursor);
  QTest::keyClicks(pane, QStringLiteral("X"));
  labels[1] += "X";
  ASSERT_EQ(form->Memo3.Lines.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form->Memo3.Lines[i], pictures[i] + "," + labels[i]);
  EXPECT_EQ(Shown(pane), form->Memo3.Lines.Text());

  QTest::mouseClick(Widget("Button2"), Qt::LeftButton);
  ASSERT_TRUE(messages.Boxes.empty()) << messages.Boxes.front().Text;
  QRadioButton* analysis = nullptr;
  for (QRadioButton* b : Widget("RadioGroup1")->findChildren<QRadioButton*>())
    if (b->text() == QLatin1String("Analysis")) analysis = b;
  ASSERT_NE(analysis, nullptr);
  QTest::mouseClick(analysis, Qt::LeftButton, {}, QPoint(8, analysis->height() / 2));
  for (int i = 0; i < 3; ++i) {
    dialogs.Answers.push_back(pictures[i]);
    QTest::mouseClick(Widget("Button1"), Qt::LeftButton);
    QTest::mouseClick(Widget("Button4"), Qt::LeftButton);
    ASSERT_TRUE(messages.Boxes.empty()) << messages.Boxes.front().Text;
    const rt::TTextPane& log = form->Memo1.Lines;
    std::string named;
    for (std::int32_t l = log.Count() - 1; l >= 0 && named.empty(); --l)
      if (log[l].rfind(Encoded("這是"), 0) == 0) named = log[l];
    EXPECT_EQ(named, Encoded("這是") + labels[i] + Encoded("同學")) << "entry " << i;
  }
}

}  // namespace
}  // namespace qt_test
