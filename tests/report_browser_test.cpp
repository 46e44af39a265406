#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace
}  // namespace form1_test
