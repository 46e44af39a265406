// The metafiles Wine's gdi32 and gdiplus record, drawn by faceid and
// compared with the reference rendering the set's manifest names. A file
// the manifest marks known-wrong holds a record faceid does not draw as
// Windows does yet: it must still draw or fail cleanly, and the test fails
// once it draws within tolerance, so that the manifest says what is true.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pictures/Graphic.h"
#include "qt/pictures/PictureDrawing.h"
#include "runtime/components/Picture.h"
#include "tests/TestSupport.h"
#include "tests/qt/metafile_compare.h"

namespace qt_test {
namespace {

enum class TState { Drawn, KnownWrong };

struct TWineFile {
  std::string File, Reference;
  TState State = TState::Drawn;
};
void PrintTo(const TWineFile& f, std::ostream* os) { *os << f.File; }

std::string SetPath(const std::string& relative) { return testing_support::TestData("metafile-wine/") + relative; }

// The manifest's columns: file, writer, reference, state, what it holds, why this reference.
std::vector<TWineFile> Manifest() {
  std::vector<TWineFile> files;
  for (const std::vector<std::string>& row : testing_support::ReadManifest("metafile-wine")) {
    if (row.size() < 4) {
      ADD_FAILURE() << "a manifest row of " << row.size() << " columns";
      continue;
    }
    if (row[3] != "drawn" && row[3] != "known-wrong") ADD_FAILURE() << row[0] << ": state " << row[3];
    files.push_back({row[0], row[2], row[3] == "drawn" ? TState::Drawn : TState::KnownWrong});
  }
  return files;
}

// A picture too large to draw whole is compared as the picture box shows
// it, its top-left corner at natural size (the reference's name ends in
// -corner), and as the preview shows it, the whole scaled down (-whole).
bool ShownInParts(const TWineFile& f) { return f.Reference.find("-corner.") != std::string::npos; }

QImage AsShown(const std::string& picture, const QImage& reference, bool whole) {
  const std::unique_ptr<pictures::TGraphic> graphic = rt::LoadGraphicFromFile(picture);
  QImage shown(reference.size(), QImage::Format_RGB32);
  shown.fill(Qt::white);
  QPainter painter(&shown);
  if (whole)
    qtface::DrawPictureFitted(painter, *graphic, QRect(QPoint(0, 0), reference.size()));
  else
    qtface::DrawPictureCorner(painter, *graphic, reference.size(), 1.0);
  return shown;
}

class MetafileWineTest : public testing::TestWithParam<TWineFile> {
 protected:
  QTemporaryDir scratch;
};

TEST_P(MetafileWineTest, DrawsAsTheReference) {
  const TWineFile& f = GetParam();
  const QImage reference = QImage(QString::fromStdString(SetPath(f.Reference))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(reference.isNull()) << f.Reference;
  TInspectDrawing drawing;
  if (ShownInParts(f)) {
    drawing.Image = AsShown(SetPath(f.File), reference, false);
    std::string whole = f.Reference;
    whole.replace(whole.find("-corner."), 8, "-whole.");
    const QImage preview = QImage(QString::fromStdString(SetPath(whole))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(preview.isNull()) << whole;
    const double rmse = ShrunkRmse(AsShown(SetPath(f.File), preview, true), preview);
    std::printf("%s: RMSE %f against %s\n", f.File.c_str(), rmse, whole.c_str());
    if (f.State == TState::Drawn) { EXPECT_LE(rmse, kMetafileTolerance) << "the preview"; }
  } else {
    drawing = DrawByInspect(SetPath(f.File), scratch);
  }
  ASSERT_TRUE(drawing.EndedCleanly) << "faceid-inspect --draw crashed or hung: " << drawing.Message;
  const QImage drawn = drawing.Image;
  const bool sameSize = !drawn.isNull() && drawn.size() == reference.size();
  const double rmse = sameSize ? ShrunkRmse(drawn, reference) : -1;
  if (sameSize) RecordProperty("rmse", std::to_string(rmse));
  std::printf("%s: %s against %s\n", f.File.c_str(),
              drawn.isNull()   ? ("fails: " + drawing.Message).c_str()
              : sameSize       ? ("RMSE " + std::to_string(rmse)).c_str()
                               : "drawn at another size",
              f.Reference.c_str());
  if (f.State == TState::KnownWrong) {
    EXPECT_FALSE(sameSize && rmse <= kMetafileTolerance)
        << f.File << " now draws within tolerance (RMSE " << rmse << "): mark it drawn in MANIFEST.tsv";
    return;
  }
  ASSERT_FALSE(drawn.isNull()) << "faceid-inspect --draw failed: " << drawing.Message;
  ASSERT_EQ(drawn.size(), reference.size()) << "the natural size";
  EXPECT_LE(rmse, kMetafileTolerance);
}

INSTANTIATE_TEST_SUITE_P(Wine, MetafileWineTest, testing::ValuesIn(Manifest()),
                         [](const testing::TestParamInfo<TWineFile>& info) {
                           std::string name = info.param.File;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(MetafileWine, TheManifestListsEveryFile) {
  std::set<std::string> listed, present;
  for (const TWineFile& f : Manifest()) listed.insert(f.File);
  for (const QString& name : QDir(QString::fromStdString(SetPath(""))).entryList({"*.emf", "*.wmf"}, QDir::Files))
    present.insert(name.toStdString());
  EXPECT_EQ(listed, present);
  EXPECT_GE(listed.size(), 27u);
}

}  // namespace
}  // namespace qt_test
