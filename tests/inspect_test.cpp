#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/Analysis.h"
#include "pictures/Bitmap.h"
#include "runtime/components/Picture.h"
#include "tests/metafile/MetafileBuilder.h"
#include "tests/TestSupport.h"
#include "tests/ToolRun.h"

using testing_support::RunTool;
using testing_support::ScratchDir;
using testing_support::TestData;
using testing_support::TToolRun;

namespace {

struct InspectRun {
  int status;
  std::vector<std::string> lines;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

InspectRun Inspect(const std::vector<std::string>& args) {
  std::string command = Quote(FACEID_INSPECT);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>/dev/null";
  InspectRun run{};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

std::string Sample(const char* name) { return std::string(FACEID_SOURCE_DIR) + "/samples/" + name; }

}  // namespace

TEST(Inspect, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Inspect({}).status, 2);
  EXPECT_EQ(Inspect({"--frobnicate", Sample("people/amy_1.bmp")}).status, 2);
  EXPECT_EQ(Inspect({"--pixels"}).status, 2);
}

TEST(Inspect, ABitmapListsItsSizeAndTheTrainingRunsFeatureLines) {
  const std::string path = Sample("people/amy_1.bmp");
  InspectRun run = Inspect({path});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 21u);
  EXPECT_EQ(run.lines[0], path + ": bitmap 64 x 64");

  auto graphic = rt::LoadGraphicFromFile(path);
  auto engine = TPWD::Create();
  app::FeatureVector features{};
  app::AnalysePicture(*engine, static_cast<const pictures::TBitmap&>(*graphic).Canvas(), features);
  for (int j = 0; j < 20; ++j) EXPECT_EQ(run.lines[1 + j], app::FeatureLine(j, features[j]));
}

TEST(Inspect, PixelsAreTheCornerAsTheEngineReadsIt) {
  const std::string path = TestData("bmpsuite/g/rgb24.bmp");
  InspectRun run = Inspect({"--pixels", path});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 1u + 30u + 20u);
  auto graphic = rt::LoadGraphicFromFile(path);
  const pictures::TCanvas& canvas = static_cast<const pictures::TBitmap&>(*graphic).Canvas();
  for (int y = 0; y < 30; ++y) {
    std::string expected;
    for (int x = 0; x < 30; ++x) {
      char hex[10];
      std::snprintf(hex, sizeof hex, x == 0 ? "%08X" : " %08X", static_cast<unsigned>(canvas.GetPixel(x, y)));
      expected += hex;
    }
    EXPECT_EQ(run.lines[1 + y], expected) << "y = " << y;
  }
}

TEST(Inspect, FailuresPrintTheProgramsMessageAndExitWithOne) {
  struct Case {
    std::string path;
    std::string line;
  } cases[] = {
      {TestData("bmpsuite/ref/rgb24.png"), ": Unknown picture file extension (.png)"},
      {TestData("bmpsuite/b/badheadersize.bmp"), ": Bitmap image is not valid."},
      {"/no/such/file.bmp", ": Cannot open file /no/such/file.bmp."},
      {TestData("ico/icotool_cursor_32.cur"), ": Unknown picture file extension (.cur)"},
  };
  for (const Case& c : cases) {
    InspectRun run = Inspect({c.path});
    EXPECT_EQ(run.status, 1) << c.path;
    ASSERT_EQ(run.lines.size(), 1u) << c.path;
    EXPECT_EQ(run.lines[0], c.path + c.line);
  }
  // One failure among good pictures still reports every picture.
  InspectRun mixed = Inspect({Sample("people/amy_1.bmp"), "/no/such/file.bmp", Sample("probes/ben.bmp")});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.lines.size(), 21u + 1u + 21u);
}

TEST(Inspect, EveryTestFileIsReadOrRefusedWithoutACrash) {
  int files = 0;
  for (const char* folder :
       {"bmpsuite/g", "bmpsuite/b", "bmpsuite/q", "bmpsuite/x", "ico", "metafile", "metafile-writers"}) {
    std::vector<std::string> args = {"--pixels"};
    for (const auto& entry : std::filesystem::directory_iterator(TestData(folder)))
      if (entry.is_regular_file()) args.push_back(entry.path().string());
    files += static_cast<int>(args.size()) - 1;
    InspectRun run = Inspect(args);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << folder << " exit " << run.status;
  }
  EXPECT_GT(files, 100);
}

TEST(Inspect, IconsAndMetafilesHaveNoPixelsForTheEngine) {
  for (const std::string& path : {TestData("metafile/inkscape_drawing.emf"), TestData("ico/im_8bit_32.ico")}) {
    InspectRun run = Inspect({"--pixels", path});
    EXPECT_EQ(run.status, 0) << path;
    ASSERT_EQ(run.lines.size(), 2u) << path;
    EXPECT_EQ(run.lines[1], path + ": Can only modify an image if it contains a bitmap.");
  }
}

namespace {

// The width and height a PNG file's header gives; 0 x 0 for anything else.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

}  // namespace

// Each kind is drawn whole at its natural size; what the picture shows is
// checked against the picture box in the Qt tests.
TEST(Inspect, DrawWritesEachKindAtItsNaturalSize) {
  const struct {
    std::string Path, Line;
    std::uint32_t Width, Height;
  } cases[] = {
      {TestData("bmpsuite/g/rgb24.bmp"), ": bitmap 127 x 64", 127, 64},
      {TestData("ico/im_8bit_32.ico"), ": icon 32 x 32", 32, 32},
      {TestData("metafile-writers/lo_slide.emf"), ": metafile 605 x 340", 605, 340},
      {TestData("metafile-writers/ink_clip.wmf"), ": metafile 300 x 220", 300, 220},
  };
  ScratchDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::string out = scratch / "drawn.png";
    std::filesystem::remove(out);
    // No display, and a platform the tool must not try.
    const TToolRun run =
        RunTool(FACEID_INSPECT, {"--draw", out, c.Path}, {{}, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines()[0], c.Path + c.Line);
    EXPECT_EQ(PngSize(testing_support::ReadFile(out)), std::make_pair(c.Width, c.Height));
  }
}

TEST(Inspect, DrawFailuresExitWithOneAndWriteNothing) {
  ScratchDir scratch;
  const std::string out = scratch / "drawn.png";
  // 20 x 20 metres: some 75,600 pixels each way, far more than an image drawn whole may take.
  const std::string huge = scratch / "huge.emf";
  testing_support::WriteFile(huge, testing_support::EmfFile().Bytes({0, 0, 2'000'000, 2'000'000}));
  // 5,000 pixels each way: more than a drawing may hold, where a blank
  // picture was written as if drawn.
  const std::string large = scratch / "large.emf";
  testing_support::WriteFile(large, testing_support::EmfFile().Bytes({0, 0, 132'292, 132'292}));
  const struct {
    std::string Picture, Out, OutLine, ErrLine;
  } cases[] = {
      {TestData("bmpsuite/b/badheadersize.bmp"), out, ": Bitmap image is not valid.", ""},
      {"/no/such/file.emf", out, ": Cannot open file /no/such/file.emf.", ""},
      {TestData("ico/im_8bit_32.ico"), scratch / "no/folder/drawn.png", ": icon 32 x 32",
       "faceid-inspect: " + TestData("ico/im_8bit_32.ico") + ": cannot write " + (scratch / "no/folder/drawn.png")},
      {huge, out, ": metafile 75591 x 75591",
       "faceid-inspect: " + huge + ": the picture is too large to draw (75591 x 75591 pixels; at most 16777216)"},
      {large, out, ": metafile 5000 x 5000",
       "faceid-inspect: " + large + ": the picture is too large to draw (5000 x 5000 pixels; at most 16777216)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Picture);
    const TToolRun run = RunTool(FACEID_INSPECT, {"--draw", c.Out, c.Picture});
    EXPECT_EQ(run.Status, 1);
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines()[0], c.Picture + c.OutLine);
    EXPECT_EQ(run.Err, c.ErrLine.empty() ? "" : c.ErrLine + "\n");
    EXPECT_FALSE(std::filesystem::exists(c.Out));
  }
}

TEST(Inspect, DrawUsageErrorsExitWithTwo) {
  ScratchDir scratch;
  const std::string out = scratch / "drawn.png";
  const std::string bmp = Sample("people/amy_1.bmp");
  const struct {
    std::vector<std::string> Args;
    std::string FirstErrLine;
  } cases[] = {
      {{"--draw"}, "faceid-inspect: option '--draw' requires a value (see 'faceid-inspect --help')"},
      {{"--draw", out}, "faceid-inspect: no picture given"},
      {{"--draw", out, bmp, bmp}, "faceid-inspect: --draw takes one picture"},
  };
  for (const auto& c : cases) {
    const TToolRun run = RunTool(FACEID_INSPECT, c.Args);
    EXPECT_EQ(run.Status, 2) << c.FirstErrLine;
    ASSERT_FALSE(run.ErrLines().empty()) << c.FirstErrLine;
    EXPECT_EQ(run.ErrLines()[0], c.FirstErrLine);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}
