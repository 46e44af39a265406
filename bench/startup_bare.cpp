// faceid_bare: the peer of faceid's start-up. A bare Qt Widgets program with
// one window of faceid's size and one label with faceid's caption in the
// window's font, and nothing else: what any Qt program pays to show a window
// with Chinese text.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// faceid's design: its window size and character height at 120 pixels per inch.
constexpr int kDesignPpi = 120;
constexpr int kDesignWidth = 849;
constexpr int kDesignHeight = 655;
constexpr int kDesignFontHeight = 14;

int Scaled(int design, double dpi) { return static_cast<int>(std::lround(design * dpi / kDesignPpi)); }

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  const QString caption = QString::fromUtf8("圖形識別作業五    作者:Quelmora");

  QWidget window;
  window.setWindowTitle(caption);
  window.resize(Scaled(kDesignWidth, dpi), Scaled(kDesignHeight, dpi));
  QFont font(QStringLiteral("Sans Serif"));
  font.setFamilies({QStringLiteral("Sans Serif"), QStringLiteral("Noto Sans CJK TC")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(Scaled(kDesignFontHeight, dpi));
  window.setFont(font);
  QLabel label(caption, &window);
  label.move(Scaled(18, dpi), Scaled(502, dpi));
  window.show();
  return QApplication::exec();
}
