/*
 * Draws a picture file through the FACEID_INSPECT program in a child process, keeping its PNG, how
 * it ended and what it wrote, and scores two images by averaging each over 4 x 4 blocks, then
 * taking the root-mean-square of their channel differences.
 */
#include "tests/qt/metafile_compare.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qt_test {
namespace {

constexpr int kShrink = 4;
// A drawing takes well under a second; a minute is a hang.
constexpr int kInspectTimeoutMs = 60000;

// The average colour of each 4 x 4 block, as 3 channels a block.
std::vector<double> Shrunk(const QImage& image) {
  // Integer division skips edge pixels outside whole blocks: a 10 x 10 image gives 2 x 2 blocks,
  // ignoring rows and columns 8 and 9.
  const int w = image.width() / kShrink, h = image.height() / kShrink;
  std::vector<double> blocks(static_cast<std::size_t>(w) * h * 3, 0.0);
  for (int y = 0; y < h * kShrink; ++y)
    for (int x = 0; x < w * kShrink; ++x) {
      const QRgb p = image.pixel(x, y);
      double* block = &blocks[(static_cast<std::size_t>(y / kShrink) * w + x / kShrink) * 3];
      block[0] += qRed(p), block[1] += qGreen(p), block[2] += qBlue(p);
    }
  for (double& c : blocks) c /= kShrink * kShrink;
  return blocks;
}

}  // namespace

TInspectDrawing DrawByInspect(const std::string& picture, const QTemporaryDir& scratch) {
  const QString out = scratch.filePath(QStringLiteral("drawn.png"));
  // Removed first so a stale PNG is never read as this drawing.
  QFile::remove(out);
  QProcess inspect;
  inspect.start(QStringLiteral(FACEID_INSPECT), {QStringLiteral("--draw"), out, QString::fromStdString(picture)});
  TInspectDrawing drawing;
  const bool finished = inspect.waitForFinished(kInspectTimeoutMs);
  // A hung child is killed and reaped before its output is read.
  if (!finished) inspect.kill(), inspect.waitForFinished();
  drawing.EndedCleanly = finished && inspect.exitStatus() == QProcess::NormalExit && inspect.exitCode() <= 1;
  drawing.Message = inspect.readAllStandardError().toStdString();
  if (drawing.Message.empty()) drawing.Message = inspect.readAllStandardOutput().toStdString();
  // Exit code 1 counts as clean yet leaves Image null; only 0 loads the PNG.
  if (finished && inspect.exitStatus() == QProcess::NormalExit && inspect.exitCode() == 0)
    drawing.Image = QImage(out).convertToFormat(QImage::Format_RGB32);
  return drawing;
}

double ShrunkRmse(const QImage& a, const QImage& b) {
  const std::vector<double> sa = Shrunk(a), sb = Shrunk(b);
  double sum = 0;
  for (std::size_t i = 0; i < sa.size(); ++i) sum += (sa[i] - sb[i]) * (sa[i] - sb[i]);
  // An image under 4 pixels a side has no blocks and scores 0.
  return sa.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(sa.size()));
}

}  // namespace qt_test
