#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ToolRun.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

struct BrowserView {
  int status = -1;
  std::string json;  // UTF-8
};

// What headless Chromium shows of a saved report, under the given locale.
BrowserView OpenInBrowser(const std::string& report, const char* locale) {
  std::string command = std::string("LANG=") + locale + " LC_ALL=" + locale + " PYTHONIOENCODING=utf-8 '" +
                        FACEID_SOURCE_DIR + "/scripts/report-in-browser' '" + report + "' 2>&1";
  BrowserView view;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) view.json.append(buffer, n);
  int status = ::pclose(pipe);
  view.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return view;
}

class ReportInBrowser : public Form1Test, public ::testing::WithParamInterface<const char*> {};

// The saved report, opened where it was saved as a user would: the matched
// picture loads and the sentence reads as Chinese. The file carries no charset
// declaration, so the browser must recognise the code page by itself.
TEST_P(ReportInBrowser, ShowsTheMatchedPictureAndTheSentence) {
  const char* locale = GetParam();
  const std::string page = std::string(locale).find("BIG5") != std::string::npos ? "BIG5" : "UTF-8";
  testing_support::CodePageScope scope(page);
  ASSERT_TRUE(scope.Ok());

  namespace fs = std::filesystem;
  const fs::path samples = fs::path(FACEID_SOURCE_DIR) / "samples";
  for (const char* part : {"people", "probes", "train.txt"})
    fs::copy(samples / part, dir.Path() / part, fs::copy_options::recursive);

  dialogs.Answers.push_back(dir / "train.txt");
  Click(form->Button5);
  Train();
  Identify(dir / "probes/dana.bmp");
  dialogs.Answers.push_back(dir / "report.htm");
  Click(form->Button7);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  BrowserView view = OpenInBrowser(dir / "report.htm", locale);
  ASSERT_EQ(view.status, 0) << view.json;
  EXPECT_NE(view.json.find("\"widths\": [64]"), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("這是Dana同學"), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("特徵向量20 = "), std::string::npos) << view.json;
}

INSTANTIATE_TEST_SUITE_P(Locales, ReportInBrowser, ::testing::Values("zh_TW.UTF-8", "zh_TW.BIG5"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Utf8" : "Big5"); });

// The numbers between the brackets after "widths": each picture's natural
// width, 0 for one that did not load.
std::vector<int> PictureWidths(const std::string& json) {
  std::vector<int> widths;
  const std::size_t at = json.find("\"widths\": [");
  if (at == std::string::npos) return widths;
  std::istringstream list(json.substr(at + 11, json.find(']', at) - at - 11));
  for (std::string item; std::getline(list, item, ',');) widths.push_back(std::stoi(item));
  return widths;
}

class EvaluationInBrowser : public ::testing::TestWithParam<const char*> {};

// faceid-identify's page, opened where it was saved: every picture loads, a
// file named in Chinese too, and the Chinese labels read right. The data file
// is in the locale's code page; the page is UTF-8 and says so.
TEST_P(EvaluationInBrowser, ShowsEveryPictureAndTheLabels) {
  const char* locale = GetParam();
  testing_support::CodePageScope scope(std::string(locale).find("BIG5") != std::string::npos ? "BIG5" : "UTF-8");
  ASSERT_TRUE(scope.Ok());
  testing_support::ScratchDir dir;
  namespace fs = std::filesystem;
  const fs::path samples = fs::path(FACEID_SOURCE_DIR) / "samples";
  fs::copy(samples / "people", dir.Path() / "people");
  fs::create_directory(dir.Path() / "out");
  // Amy's pictures are labelled in Chinese; one of them, in a file with a
  // Chinese name, is labelled as somebody else, so that it is named wrongly.
  const std::string chen = Encoded("陳大文"), lin = Encoded("林"), photo = "people/" + Encoded("照片") + ".bmp";
  fs::copy(dir.Path() / "people/amy_2.bmp", dir / photo);
  std::string data;
  std::istringstream lines(testing_support::ReadFile((samples / "train.txt").string()));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("people/amy_2.bmp,", 0) == 0) line = photo + "," + lin;
    if (line.rfind("people/amy", 0) == 0) line = line.substr(0, line.find(',') + 1) + chen;
    data += line + "\r\n";
  }
  testing_support::WriteFile(dir / "train.txt", data);

  testing_support::TToolRun run = testing_support::RunTool(
      FACEID_IDENTIFY, {"--evaluate", "train.txt", "--html", "out/evaluation.htm"}, {dir.Path().string(), {{"LANG", locale}}});
  ASSERT_EQ(run.Status, 0) << run.Err;

  BrowserView view = OpenInBrowser(dir / "out/evaluation.htm", locale);
  ASSERT_EQ(view.status, 0) << view.json;
  const std::vector<int> widths = PictureWidths(view.json);
  EXPECT_GE(widths.size(), 2u) << view.json;
  for (int width : widths) EXPECT_EQ(width, 64) << view.json;
  EXPECT_NE(view.json.find("\"encoding\": \"UTF-8\""), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("named as 陳大文"), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("林"), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("照片.bmp"), std::string::npos) << view.json;
  EXPECT_NE(view.json.find("Accuracy: "), std::string::npos) << view.json;
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluationInBrowser, ::testing::Values("zh_TW.UTF-8", "zh_TW.BIG5"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Utf8" : "Big5"); });

}  // namespace
}  // namespace form1_test
