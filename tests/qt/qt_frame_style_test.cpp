// The frames of the window (the three group boxes and the radio group) as a
// classic desktop draws them: an etched line whose top runs through the
// caption's middle, broken by the caption, and the caption in the window's
// regular font, not the bold some styles give group titles.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <algorithm>

#include "qt/GroupBoxStyle.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

// The option QGroupBox paints a box without a check box with.
QStyleOptionGroupBox FrameOption(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.textAlignment = box.alignment();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  return option;
}

class FrameTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    box = Widget<QGroupBox>(GetParam());
    ASSERT_NE(box, nullptr);
    shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QStyleOptionGroupBox option = FrameOption(*box);
    caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  }
  QRgb Colour(QPalette::ColorRole role) const { return box->palette().color(role).rgb(); }

  QGroupBox* box = nullptr;
  QImage shot;
  QRect caption;
};

// The caption as it would look drawn in `font` where the box draws it.
QImage CaptionIn(const QGroupBox& box, const QRect& caption, const QFont& font) {
  QImage image(caption.size(), QImage::Format_RGB32);
  image.fill(box.palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(box.palette().color(QPalette::WindowText));
  painter.drawText(image.rect(), Qt::AlignCenter, box.title());
  return image;
}

TEST_P(FrameTest, TheCaptionIsDrawnInTheWindowsRegularFont) {
  EXPECT_EQ(box->font(), window->font());
  const QFontMetrics metrics(window->font());
  // On the box's top edge, 8 pixels in, as high as a line of the font.
  EXPECT_EQ(caption.topLeft(), QPoint(8, 0));
  EXPECT_EQ(caption.height(), metrics.height());
  EXPECT_GE(caption.width(), metrics.horizontalAdvance(box->title()));

  // Compared where no component of the box lies over it (Memo3 does, at
  // the caption's foot).
  QRect visible(QPoint(0, 0), caption.size());
  for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->geometry().intersects(caption)) visible.setBottom(std::min(visible.bottom(), child->y() - 1 - caption.top()));
  ASSERT_GE(visible.height(), metrics.ascent());
  const QImage drawn = shot.copy(caption).copy(visible);
  EXPECT_EQ(drawn, CaptionIn(*box, caption, window->font()).copy(visible));
  QFont bold = window->font();
  bold.setBold(true);
  EXPECT_NE(drawn, CaptionIn(*box, caption, bold).copy(visible)) << "the comparison tells the weights apart";
}

TEST_P(FrameTest, TheFrameIsAnEtchedLineThroughTheCaptionsMiddle) {
  const QRgb dark = Colour(QPalette::Dark);
  const QRgb light = Colour(QPalette::Light);
  const QRgb background = Colour(QPalette::Window);
  const int top = QFontMetrics(box->font()).height() / 2;
  const int right = shot.width() - 1;
  const int bottom = shot.height() - 1;
  const int middleX = shot.width() / 2;
  const int middleY = shot.height() / 2;
  // Top and left: the dark line outside, the light one inside.
  EXPECT_EQ(shot.pixel(4, top - 1), background);
  EXPECT_EQ(shot.pixel(4, top), dark);
  EXPECT_EQ(shot.pixel(4, top + 1), light);
  EXPECT_EQ(shot.pixel(0, middleY), dark);
  EXPECT_EQ(shot.pixel(1, middleY), light);
  // Bottom and right: the light line outside.
  EXPECT_EQ(shot.pixel(right - 1, middleY), dark);
  EXPECT_EQ(shot.pixel(right, middleY), light);
  EXPECT_EQ(shot.pixel(middleX, bottom - 1), dark);
  EXPECT_EQ(shot.pixel(middleX, bottom), light);
  // The caption breaks the top line; it goes on after it.
  for (int y : {top, top + 1}) EXPECT_EQ(shot.pixel(caption.left(), y), background) << y;
  EXPECT_EQ(shot.pixel(caption.right() + 2, top), dark);
}

INSTANTIATE_TEST_SUITE_P(EveryFrame, FrameTest, ::testing::Values("GroupBox1", "GroupBox2", "GroupBox3", "RadioGroup1"));

TEST_F(WindowTest, OnlyTheFramesTakeTheClassicFrameStyle) {
  for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "RadioGroup1"})
    EXPECT_EQ(Widget(name)->style(), qtface::GroupBoxStyle()) << name;
  // What they hold, and everything else, keeps the platform's style.
  for (const char* name : {"RadioGroup1_Item0", "RadioGroup1_Item1", "Button1", "Memo2"})
    EXPECT_EQ(Widget(name)->style(), QApplication::style()) << name;
}

}  // namespace
}  // namespace qt_test
