// The metafiles Wine's gdi32 and gdiplus record, drawn by faceid and
// compared with the reference rendering the set's manifest names. A file
// the manifest marks known-wrong holds a record faceid does not draw as
// Windows does yet: it must still draw or fail cleanly, and the test fails
// once it draws within tolerance, so that the manifest says what is true.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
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

// A reference of the corner of a picture (its name says so) is compared
// with the top-left of faceid's drawing.
QImage Compared(const QImage& drawn, const TWineFile& f, const QImage& reference) {
  if (f.Reference.find("-corner.") == std::string::npos) return drawn;
  return drawn.copy(0, 0, reference.width(), reference.height());
}

class MetafileWineTest : public testing::TestWithParam<TWineFile> {
 protected:
  QTemporaryDir scratch;
};

TEST_P(MetafileWineTest, DrawsAsTheReference) {
  const TWineFile& f = GetParam();
  const QImage reference = QImage(QString::fromStdString(SetPath(f.Reference))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(reference.isNull()) << f.Reference;
  const TInspectDrawing drawing = DrawByInspect(SetPath(f.File), scratch);
  ASSERT_TRUE(drawing.EndedCleanly) << "faceid-inspect --draw crashed or hung: " << drawing.Message;
  const QImage drawn = drawing.Image.isNull() ? QImage() : Compared(drawing.Image, f, reference);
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
