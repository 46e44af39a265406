// faceid-inspect-draw's side of --draw: Qt's offscreen platform, and the
// picture box's own drawing.
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "tools/Drawing.h"
#include "tools/draw/DrawnPicture.h"

namespace tools {
namespace {

// Qt's own notes (a missing runtime folder, a font it substitutes) are not
// for the user of a command-line tool; its errors still are.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "faceid-inspect: %s\n", qPrintable(message));
}

class TQtDrawing final : public TDrawing {
 public:
  TQtDrawing() : qt_(qtArgc, qtArgv) {}
  std::string Write(const pictures::TGraphic& graphic, const std::string& path) const override {
    return WriteDrawnPicture(graphic, path);
  }

 private:
  // Drawing needs Qt's fonts and painting, never a display: the offscreen
  // platform, whatever the environment names.
  static inline int qtArgc = 3;
  static inline char qtName[] = "faceid-inspect", qtPlatform[] = "-platform", qtOffscreen[] = "offscreen";
  static inline char* qtArgv[] = {qtName, qtPlatform, qtOffscreen, nullptr};
  QGuiApplication qt_;
};

}  // namespace

std::unique_ptr<TDrawing> StartDrawing(char**) {
  qInstallMessageHandler(QtMessage);
  return std::make_unique<TQtDrawing>();
}

}  // namespace tools
