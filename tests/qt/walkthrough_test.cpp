// The README's walkthrough in the real window, clicked as a user would. With
// FACEID_SCREENSHOT set to a file name, the window is saved there afterwards
// (scripts/screenshot does that under Xvfb), and the report is saved where a
// reader's goes, as the sample set's report.htm, so that the log shows that
// path rather than the test's scratch folder.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

TEST_F(WindowTest, TheReadmeWalkthroughIdentifiesTheProbe) {
  const std::string samples = std::string(FACEID_SOURCE_DIR) + "/samples";
  dialogs.Answers.push_back(samples + "/train.txt");
  QTest::mouseClick(Widget("Button5"), Qt::LeftButton);
  QTest::mouseClick(Widget("Button2"), Qt::LeftButton);
  dialogs.Answers.push_back(samples + "/probes/ben.bmp");
  QTest::mouseClick(Widget("Button1"), Qt::LeftButton);
  QRadioButton* analysis = nullptr;
  for (QRadioButton* b : Widget("RadioGroup1")->findChildren<QRadioButton*>())
    if (b->text() == QLatin1String("Analysis")) analysis = b;
  ASSERT_NE(analysis, nullptr);
  QTest::mouseClick(analysis, Qt::LeftButton, {}, QPoint(8, analysis->height() / 2));
  QTest::mouseClick(Widget("Button4"), Qt::LeftButton);
  const char* shot = std::getenv("FACEID_SCREENSHOT");
  const std::string report = shot != nullptr ? samples + "/report.htm" : Path("report.htm");
  dialogs.Answers.push_back(report);
  QTest::mouseClick(Widget("Button7"), Qt::LeftButton);
  ASSERT_TRUE(messages.Boxes.empty()) << messages.Boxes.front().Text;

  const rt::TTextPane& log = form->Memo1.Lines;
  ASSERT_GE(log.Count(), 6);
  EXPECT_EQ(log[log.Count() - 6], Encoded("這是Ben同學"));
  EXPECT_EQ(log[log.Count() - 1], Encoded("結果存成=") + report + Encoded(",請以Bowser開啟"));
  EXPECT_EQ(form->Memo4.Lines.Count(), 47);

  if (shot != nullptr) {
    QTest::qWait(200);
    ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(shot), "PNG")) << shot;
  }
}

}  // namespace
}  // namespace qt_test
