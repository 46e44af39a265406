// The program's icon: built into the program, taken from the icon theme
// once the window is up when the theme has it, and shown by every window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include "qt/MessageHost.h"
#include "qt/ProgramIcon.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

TEST(ProgramIcon, TheBuiltInPngsAreDrawnFromTheSvg) {
  const QIcon icon = qtface::BuiltInIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(size, size));
    // The rounded frame leaves the corner (almost) clear; below the right
    // eye is the face's colour, #f0c8a0.
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 64);
    const QColor face = image.pixelColor(size * 44 / 64, size * 42 / 64);
    EXPECT_NEAR(face.red(), 0xf0, 8);
    EXPECT_NEAR(face.green(), 0xc8, 8);
    EXPECT_NEAR(face.blue(), 0xa0, 8);
    EXPECT_EQ(face.alpha(), 255);
  }
}

// An icon theme of its own in a scratch folder, with or without the
// program's icon; the application's theme and icon come back afterwards.
class ThemeIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    const QDir theme(scratch.filePath(QStringLiteral("hicolor")));
    ASSERT_TRUE(theme.mkpath(QStringLiteral("48x48/apps")));
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n");
    index.close();
    QIcon::setThemeSearchPaths({scratch.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(searchPaths_);
    QIcon::setThemeName(themeName_);
    QApplication::setWindowIcon(icon_);
  }
  void InstallThemeIcon() {
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/faceid/icons/48.png"),
                            scratch.filePath(QStringLiteral("hicolor/48x48/apps/faceid.png"))));
  }
  // Shows a window with the program's icon and lets it draw its first frame.
  void ShowWindow(QWidget& window) {
    qtface::InstallProgramIcon(window);
    EXPECT_TRUE(QApplication::windowIcon().name().isEmpty()) << "the built-in icon comes first";
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
  }

  QTemporaryDir scratch;

 private:
  const QStringList searchPaths_ = QIcon::themeSearchPaths();
  const QString themeName_ = QIcon::themeName();
  const QIcon icon_ = QApplication::windowIcon();
};

TEST_F(ThemeIconTest, TheWindowTakesTheThemesIconOnceItIsUp) {
  InstallThemeIcon();
  QWidget window;
  ShowWindow(window);
  EXPECT_EQ(QApplication::windowIcon().name(), QStringLiteral("faceid"));
  EXPECT_EQ(window.windowIcon().name(), QStringLiteral("faceid"));

  // The error box shows it too.
  qtface::TQtMessageHost messages;
  messages.SetOwner(&window);
  QString boxIcon;
  WhenModal([&](QWidget* box) {
    boxIcon = box->windowIcon().name();
    box->close();
  });
  messages.ShowErrorBox(kTitle, "Cannot open file x.txt.");
  EXPECT_EQ(boxIcon, QStringLiteral("faceid"));
}

TEST_F(ThemeIconTest, WithoutOneInTheThemeTheBuiltInIconStays) {
  QWidget window;
  ShowWindow(window);
  const QIcon shown = window.windowIcon();
  EXPECT_TRUE(shown.name().isEmpty());
  EXPECT_EQ(shown.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

}  // namespace
}  // namespace qt_test
