// The metafiles LibreOffice and Inkscape write, drawn by faceid: each as
// faceid-inspect --draw writes it is compared with its reference rendering,
// and --draw gives the very pixels the picture box shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/qt/metafile_compare.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

struct TWriterFile {
  std::string File, Reference;
};
// Test names and failures show the file by its name.
void PrintTo(const TWriterFile& f, std::ostream* os) { *os << f.File; }

std::string SetPath(const std::string& relative) { return TestData("metafile-writers/") + relative; }

// The files and their references, as the set's manifest lists them.
std::vector<TWriterFile> Manifest() {
  std::vector<TWriterFile> files;
  for (const std::vector<std::string>& row : testing_support::ReadManifest("metafile-writers"))
    if (row.size() >= 3) files.push_back({row[0], row[2]});
  return files;
}

// The picture as faceid-inspect --draw writes it; a null image when it fails.
QImage Drawn(const std::string& picture, const QTemporaryDir& scratch) {
  TInspectDrawing drawing = DrawByInspect(picture, scratch);
  if (drawing.Image.isNull()) ADD_FAILURE() << "faceid-inspect --draw failed on " << picture << ": " << drawing.Message;
  return drawing.Image;
}

class MetafileWritersTest : public testing::TestWithParam<TWriterFile> {
 protected:
  QTemporaryDir scratch;
};

TEST_P(MetafileWritersTest, DrawsAsTheReference) {
  const TWriterFile& f = GetParam();
  const QImage reference = QImage(QString::fromStdString(SetPath(f.Reference))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(reference.isNull()) << f.Reference;
  const QImage drawn = Drawn(SetPath(f.File), scratch);
  ASSERT_FALSE(drawn.isNull());
  ASSERT_EQ(drawn.size(), reference.size()) << "the natural size";
  const double rmse = ShrunkRmse(drawn, reference);
  RecordProperty("rmse", std::to_string(rmse));
  std::printf("%s: RMSE %.2f against %s\n", f.File.c_str(), rmse, f.Reference.c_str());
  EXPECT_LE(rmse, kMetafileTolerance);
}

INSTANTIATE_TEST_SUITE_P(Writers, MetafileWritersTest, testing::ValuesIn(Manifest()),
                         [](const testing::TestParamInfo<TWriterFile>& info) {
                           std::string name = info.param.File;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(MetafileWriters, TheManifestListsEveryFile) {
  std::set<std::string> listed, present;
  for (const TWriterFile& f : Manifest()) listed.insert(f.File);
  for (const QString& name : QDir(QString::fromStdString(SetPath(""))).entryList({"*.emf", "*.wmf"}, QDir::Files))
    present.insert(name.toStdString());
  EXPECT_EQ(listed, present);
  EXPECT_GE(listed.size(), 14u);
}

// The picture box itself, as large as the picture, painted over white: its
// pixels are those --draw writes.
class PictureBoxAsDrawnTest : public WindowTest {};

TEST_F(PictureBoxAsDrawnTest, DrawGivesThePictureBoxsPixels) {
  std::vector<std::string> pictures = {TestData("bmpsuite/g/rgb24.bmp"), TestData("ico/im_32bit_alpha_48.ico"),
                                       TestData("metafile/libreoffice_drawing.emf")};
  for (const TWriterFile& f : Manifest()) pictures.push_back(SetPath(f.File));
  QWidget* box = Widget("Image1");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->devicePixelRatioF(), 1.0);
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    form->Image1.Picture.LoadFromFile(picture);
    const pictures::TGraphic* graphic = form->Image1.Picture.Graphic();
    ASSERT_NE(graphic, nullptr);
    box->resize(graphic->Width(), graphic->Height());
    WhenDrawn(box);
    QImage shown(box->size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    box->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage drawn = Drawn(picture, scratch);
    ASSERT_EQ(drawn.size(), shown.size());
    EXPECT_TRUE(drawn == shown) << "pixels differ";
  }
}

}  // namespace
}  // namespace qt_test
