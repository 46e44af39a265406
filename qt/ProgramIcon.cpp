#include "qt/ProgramIcon.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <cstdint>
#include <cstring>
#include <span>

#include "pictures/DecodeError.h"
#include "pictures/PngDecode.h"

namespace qtface {
namespace {

// The sizes built in: title bars and task switchers take these; the theme
// has larger ones.
constexpr int kBuiltInSizes[] = {16, 32, 48};
// The largest built-in size, with room to spare.
constexpr std::uint64_t kMaxBuiltInPixels = 256 * 256;

// A PNG built into the program, decoded with libpng: Qt's own image reader
// would first load and ask every image-format plugin it has, which the start
// would wait for. A null image when the resource is missing or damaged.
QImage BuiltInPng(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return {};
  const QByteArray bytes = resource.uncompressedData();
  try {
    const pictures::PngImage png = pictures::DecodePng(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
        kMaxBuiltInPixels);
    // Both hold unpremultiplied 0xAARRGGBB words, one row after the other.
    QImage image(png.Width, png.Height, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < png.Height; ++y)
      std::memcpy(image.scanLine(y), png.Argb.data() + static_cast<std::size_t>(y) * png.Width,
                  static_cast<std::size_t>(png.Width) * sizeof(std::uint32_t));
    return image;
  } catch (const pictures::DecodeError&) {
    return {};
  }
}

// The icon theme's "faceid" (as the package installs it: the hicolor PNGs
// and the SVG), or a null icon when the theme has none.
QIcon ThemeIcon() { return QIcon::fromTheme(QStringLiteral("faceid")); }

// Looks the theme's icon up once its window's first frame is out: the frame
// is painted inside the first paint event's handling, so a call queued from
// there runs after it.
class TThemeIconLookup final : public QObject {
 public:
  explicit TThemeIconLookup(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            const QIcon themed = ThemeIcon();
            if (!themed.isNull()) QApplication::setWindowIcon(themed);
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

QIcon BuiltInIcon() {
  QIcon icon;
  for (int size : kBuiltInSizes) {
    const QImage image = BuiltInPng(QStringLiteral(":/faceid/icons/%1.png").arg(size));
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

void InstallProgramIcon(QWidget& window) {
  QApplication::setWindowIcon(BuiltInIcon());
  new TThemeIconLookup(window);
}

}  // namespace qtface
