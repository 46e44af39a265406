#include "qt/ProgramIcon.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>

namespace qtface {
namespace {

// The sizes built in: title bars and task switchers take these; the theme
// has larger ones.
constexpr int kBuiltInSizes[] = {16, 32, 48};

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
  for (int size : kBuiltInSizes) icon.addFile(QStringLiteral(":/faceid/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

QIcon ThemeIcon() { return QIcon::fromTheme(QStringLiteral("faceid")); }

void InstallProgramIcon(QWidget& window) {
  QApplication::setWindowIcon(BuiltInIcon());
  new TThemeIconLookup(window);
}

}  // namespace qtface
