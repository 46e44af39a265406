// The Qt face's plain functions: scaling, texts, the display check, dropped
// files and the translation of a dialog request into QFileDialog settings.
#include <gtest/gtest.h>

#include <QFont>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/Form1.h"
#include "qt/DialogHost.h"
#include "qt/Display.h"
#include "qt/FormWindow.h"
#include "qt/QtText.h"
#include "qt/Scale.h"
#include "runtime/text/CodePage.h"
#include "tests/TestSupport.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

struct TScaleCase {
  double Dpi;
  std::int32_t Design;
  int Screen;
};

TEST(QtScale, RoundsEachCoordinateToTheNearestPixel) {
  const TScaleCase cases[] = {
      {96, 263, 210}, {96, 464, 371}, {96, 112, 90}, {96, 32, 26},  {96, 64, 51},   {96, 67, 54},
      {96, 14, 11},   {96, 0, 0},     {96, 849, 679}, {120, 263, 263}, {120, 1, 1}, {144, 263, 316},
      {144, 5, 6},    {192, 67, 107}, {72, 5, 3},    {96, -10, -8},
  };
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Dpi << " dpi, " << c.Design);
    EXPECT_EQ(qtface::TScreenScale(c.Dpi).Pixels(c.Design), c.Screen);
  }
}

TEST(QtScale, ScalesABoundsRectangleComponentWise) {
  EXPECT_EQ(qtface::TScreenScale(96).Rect({263, 464, 112, 32}), QRect(210, 371, 90, 26));
  EXPECT_EQ(qtface::TScreenScale(120).Rect({87, 33, 849, 655}), QRect(87, 33, 849, 655));
}

TEST(QtScale, WindowFontIsTheDesignHeightScaled) {
  const TForm1 form;
  EXPECT_EQ(qtface::WindowFont(form.Font, qtface::TScreenScale(96)).pixelSize(), 11);
  EXPECT_EQ(qtface::WindowFont(form.Font, qtface::TScreenScale(120)).pixelSize(), 14);
  EXPECT_EQ(qtface::WindowFont(form.Font, qtface::TScreenScale(192)).pixelSize(), 22);
  const QFont font = qtface::WindowFont(form.Font, qtface::TScreenScale(96));
  EXPECT_EQ(font.families().value(0), QStringLiteral("MS Sans Serif"));
  EXPECT_TRUE(font.families().contains(QStringLiteral("Noto Sans CJK TC")));
  EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST(QtText, PaneTextRoundTripsThroughTheDocumentForm) {
  const std::string cases[] = {
      "", "one\r\n", "one\r\ntwo", "\r\n\r\n", Encoded("程式資訊") + "\r\n" + Encoded("尚未載入檔案") + "\r\n",
      // Bytes that form no character survive as themselves.
      std::string("\xFF\xFE raw \x80\r\n", 11),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    QString shown = qtface::PaneDisplayText(text);
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    // The document separates blocks with U+2029.
    shown.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    EXPECT_EQ(qtface::PaneTextFromDocument(shown), text);
  }
}

TEST(QtText, CaptionsAreTheirUnicodeText) {
  EXPECT_EQ(qtface::ToQString(Encoded("開啟單一圖檔案")), QString::fromUtf8("開啟單一圖檔案"));
  EXPECT_EQ(qtface::FromQString(QString::fromUtf8("離開")), Encoded("離開"));
}

TEST(QtText, PathsAreTheFileSystemsBytes) {
  const std::string path = "/tmp/\xE4\xB8\xAD/a b.bmp";
  EXPECT_EQ(qtface::PathFromQString(qtface::PathToQString(path)), path);
}

TEST(QtDisplay, NeedsADisplayOrAnExplicitPlatform) {
  struct TCase {
    std::map<std::string, std::string> Environment;
    std::vector<std::string_view> Arguments;
    bool Have;
  };
  const TCase cases[] = {
      {{}, {"faceid"}, false},
      {{{"DISPLAY", ":0"}}, {"faceid"}, true},
      {{{"DISPLAY", ""}}, {"faceid"}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"faceid"}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"faceid"}, true},
      {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}}, {"faceid"}, false},
      {{{"HOME", "/root"}}, {"faceid"}, false},
      // Qt's own option chooses a platform as the variable does.
      {{}, {"faceid", "-platform", "offscreen"}, true},
      {{}, {"faceid", "--platform", "offscreen"}, true},
      {{}, {"faceid", "-platform"}, false},
      {{}, {"faceid", "-platform", ""}, false},
      {{}, {"faceid", "-style", "fusion"}, false},
      {{}, {"-platform", "offscreen"}, false},
  };
  for (const TCase& c : cases) {
    const bool have = qtface::HaveDisplay(
        [&](const char* name) -> const char* {
          auto found = c.Environment.find(name);
          return found == c.Environment.end() ? nullptr : found->second.c_str();
        },
        c.Arguments);
    EXPECT_EQ(have, c.Have) << testing::PrintToString(c.Environment) << " " << testing::PrintToString(c.Arguments);
  }
}

TEST(QtDisplay, MessageSaysHowToGetOne) {
  const std::string message = qtface::NoDisplayMessage("./faceid");
  EXPECT_NE(message.find("no display"), std::string::npos);
  EXPECT_NE(message.find("xvfb-run -a ./faceid"), std::string::npos);
  EXPECT_EQ(message.back(), '\n');
  // ./run starts the program under its own name to print it; the README
  // quotes what it prints.
  const std::string run = qtface::NoDisplayMessage("./run");
  const std::string text = testing_support::ReadFile(std::string(FACEID_SOURCE_DIR) + "/README.md");
  EXPECT_NE(text.find(run.substr(0, run.size() - 1)), std::string::npos) << "README.md does not quote: " << run;
}

TEST(QtDrop, FilesAreTakenByExtensionInAnyCase) {
  using qtface::TDroppedFile;
  const std::pair<const char*, TDroppedFile> cases[] = {
      {"/d/data.txt", TDroppedFile::DataFile}, {"/d/DATA.TXT", TDroppedFile::DataFile},
      {"/d/a.bmp", TDroppedFile::Picture},     {"/d/a.Ico", TDroppedFile::Picture},
      {"/d/a.EMF", TDroppedFile::Picture},     {"/d/a.wmf", TDroppedFile::Picture},
      {"/d/a.png", TDroppedFile::None},        {"/d/a", TDroppedFile::None},
      {"/d.bmp/a", TDroppedFile::None},        {"/d/a.bmp.gz", TDroppedFile::None},
      {"/d/a.", TDroppedFile::None},          {"/d/PHOTO.ICO", TDroppedFile::Picture},
      {"/d/LIST.TXT", TDroppedFile::DataFile},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(qtface::ClassifyDroppedFile(path), want) << path;
  // Under the Turkish locale too, where the C library's lower case of "I" is not "i".
  const testing_support::CtypeLocaleScope turkish(testing_support::kTurkishLocale);
  ASSERT_TRUE(turkish.Ok()) << testing_support::kTurkishLocale << " is not installed: run scripts/bootstrap";
  for (const auto& [path, want] : cases) EXPECT_EQ(qtface::ClassifyDroppedFile(path), want) << path;
}

TEST(QtDialogs, FilterEntriesBecomeNameFilters) {
  struct TCase {
    const char* Filter;
    QStringList Want;
  };
  const TCase cases[] = {
      {"*.txt|*.txt", {QStringLiteral("*.txt (*.txt)")}},
      {"htm|*.htm", {QStringLiteral("htm (*.htm)")}},
      {"All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp",
       {QStringLiteral("All (*.bmp;*.ico) (*.bmp *.ico)"), QStringLiteral("Bitmaps (*.bmp) (*.bmp)")}},
      {"A| *.a ; ;*.b |B", {QStringLiteral("A (*.a *.b)")}},
      {"", {}},
      {"no patterns", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(qtface::NameFiltersOf(c.Filter), c.Want) << c.Filter;
}

// The requests the window's three dialogs make, as their Execute builds them.
rt::TDialogRequest RequestOf(const rt::TFileDialog& dialog, const std::string& folder, const std::string& last) {
  rt::TDialogRequest request;
  request.Kind = dialog.Kind;
  request.Filter = dialog.Filter;
  request.FilterIndex = dialog.FilterIndex;
  request.DefaultExt = dialog.DefaultExt;
  request.InitialDir = folder;
  request.FileName = last;
  return request;
}

TEST(QtDialogs, TheWindowsDialogsTranslateToQtSettings) {
  TForm1 form;
  using Opt = QFileDialog::Option;
  const QFileDialog::Options open = Opt::DontUseNativeDialog | Opt::HideNameFilterDetails;

  const qtface::TQtDialogSettings picture =
      qtface::TranslateDialogRequest(RequestOf(form.OpenPictureDialog1, "/pictures", ""));
  EXPECT_EQ(picture.AcceptMode, QFileDialog::AcceptOpen);
  EXPECT_EQ(picture.FileMode, QFileDialog::AnyFile);
  EXPECT_EQ(picture.Options, open);
  EXPECT_EQ(picture.NameFilters,
            (QStringList{QStringLiteral("All (*.bmp;*.ico;*.emf;*.wmf) (*.bmp *.ico *.emf *.wmf)"),
                         QStringLiteral("Bitmaps (*.bmp) (*.bmp)"), QStringLiteral("Icons (*.ico) (*.ico)"),
                         QStringLiteral("Enhanced Metafiles (*.emf) (*.emf)"),
                         QStringLiteral("Metafiles (*.wmf) (*.wmf)")}));
  EXPECT_EQ(picture.SelectedNameFilter, picture.NameFilters.value(0));
  EXPECT_EQ(picture.Directory, QStringLiteral("/pictures"));
  EXPECT_TRUE(picture.SelectedFile.isEmpty());
  EXPECT_TRUE(picture.DefaultSuffix.isEmpty());
  EXPECT_TRUE(picture.Preview);

  const qtface::TQtDialogSettings data =
      qtface::TranslateDialogRequest(RequestOf(form.OpenDialog1, "/data", "/data/faces.txt"));
  EXPECT_EQ(data.AcceptMode, QFileDialog::AcceptOpen);
  EXPECT_EQ(data.FileMode, QFileDialog::AnyFile);
  EXPECT_EQ(data.Options, open);
  EXPECT_EQ(data.NameFilters, QStringList{QStringLiteral("*.txt (*.txt)")});
  EXPECT_EQ(data.SelectedNameFilter, QStringLiteral("*.txt (*.txt)"));
  EXPECT_EQ(data.SelectedFile, QStringLiteral("/data/faces.txt"));
  EXPECT_FALSE(data.Preview);

  const qtface::TQtDialogSettings report = qtface::TranslateDialogRequest(RequestOf(form.SaveDialog1, "/out", ""));
  EXPECT_EQ(report.AcceptMode, QFileDialog::AcceptSave);
  EXPECT_EQ(report.FileMode, QFileDialog::AnyFile);
  EXPECT_EQ(report.Options, open | Opt::DontConfirmOverwrite);
  EXPECT_EQ(report.NameFilters, QStringList{QStringLiteral("htm (*.htm)")});
  EXPECT_EQ(report.DefaultSuffix, QStringLiteral("htm"));
  EXPECT_FALSE(report.Preview);
}

TEST(QtDialogs, FilterIndexOutOfRangeSelectsTheFirstEntry) {
  rt::TDialogRequest request;
  request.Filter = "A|*.a|B|*.b";
  const std::pair<std::int32_t, const char*> cases[] = {{1, "A (*.a)"}, {2, "B (*.b)"}, {0, "A (*.a)"},
                                                        {3, "A (*.a)"}, {-5, "A (*.a)"}};
  for (const auto& [index, want] : cases) {
    request.FilterIndex = index;
    EXPECT_EQ(qtface::TranslateDialogRequest(request).SelectedNameFilter, QString::fromLatin1(want)) << index;
  }
}

}  // namespace
}  // namespace qt_test
