// The window's two workflow handlers without a display: identification
// against 20 and 10,000 training entries, and a training run over 1,000 and
// 10,000 small BMP files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "bench/FaceLike.h"
#include "bench/TrainingFolder.h"
#include "pictures/Bitmap.h"
#include "runtime/components/Application.h"
#include "tests/BmpBuilder.h"

namespace {

// Pane appends between clears: keeps the panes far below their capacity.
constexpr int kIdentificationsPerClear = 256;

class TBenchMessages final : public rt::TMessageHost {
 public:
  void ShowErrorBox(const std::string&, const std::string& text) override { Last = text; }
  std::string Last;
};

TBenchMessages& Messages() {
  static TBenchMessages messages;
  rt::Application().Messages = &messages;
  return messages;
}

// A picture whose corner is not degenerate: a grey ramp with a per-picture
// offset, so that the power iteration has real work and every entry differs.
pictures::TColor RampColour(std::int32_t x, std::int32_t y, int offset) {
  const auto grey = static_cast<pictures::TColor>((x * 7 + y * 3 + offset * 11) % 256);
  return grey | (grey << 8) | (((grey + static_cast<pictures::TColor>(offset)) & 0xFF) << 16);
}

std::string BmpBytes(std::int32_t width, std::int32_t height, int offset) {
  return testing_support::Bmp24(width, height, [offset](std::int32_t x, std::int32_t y) { return RampColour(x, y, offset); });
}

// A folder of n small BMPs and the data file naming them, made once per size.
const TTrainingFolder& TrainingSet(int entries) {
  static TTrainingFolders sets([](int i) { return BmpBytes(32, 32, i); },
                               [](int i) { return "Person " + std::to_string(i); });
  return sets.Of(entries);
}

// Answers the one data-file dialog of a benchmark's setup.
class TOneAnswer final : public rt::TDialogHost {
 public:
  explicit TOneAnswer(std::string file) : file_(std::move(file)) {}
  std::optional<std::string> RunFileDialog(const rt::TDialogRequest&) override { return file_; }

 private:
  std::string file_;
};

std::unique_ptr<TForm1> CreatedForm() {
  auto form = std::make_unique<TForm1>();
  form->Image1.ScreenWidth = 51;
  form->Image1.ScreenHeight = 54;
  form->OnCreate();
  return form;
}

void ClearPanes(TForm1& form) {
  form.Memo1.Lines.Clear();
  form.Memo2.Lines.Clear();
  form.Memo4.Lines.Clear();
}

// Identification of a 64 x 64 picture (BM_PowerMethodFaceLike's) against a table of n entries, filled as
// a training run would leave it.
void BM_Identify(benchmark::State& state) {
  TBenchMessages& messages = Messages();
  messages.Last.clear();
  const auto entries = static_cast<std::size_t>(state.range(0));
  auto form = CreatedForm();
  std::string pane;
  form->Features.resize(entries);
  form->Labels.resize(entries);
  form->Paths.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    for (std::size_t j = 0; j < form->Features[i].size(); ++j)
      form->Features[i][j] = static_cast<double>((i * 31 + j * 17) % 1000) / 1000.0;
    form->Labels[i] = "Person " + std::to_string(i);
    form->Paths[i] = "face" + std::to_string(i) + ".bmp";
    pane += form->Paths[i] + "," + form->Labels[i] + "\r\n";
  }
  form->Memo3.Lines.SetText(pane);
  std::vector<pictures::TColor> pixels;
  // The picture the engine's floor is measured on, so that the two compare.
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x) pixels.push_back(static_cast<pictures::TColor>(FaceLike(x, y)) * 0x010101u);
  form->Image1.Picture.Assign(pictures::TBitmap::FromPixels(64, 64, std::move(pixels)));
  form->RadioGroup1.SetItemIndex(1);

  int sinceClear = 0;
  for (auto _ : state) {
    form->Button4.OnClick();
    if (++sinceClear == kIdentificationsPerClear) {
      state.PauseTiming();
      ClearPanes(*form);
      sinceClear = 0;
      state.ResumeTiming();
    }
  }
  if (!messages.Last.empty()) state.SkipWithError(messages.Last.c_str());
}
BENCHMARK(BM_Identify)->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A training run over n small BMPs named in the data pane.
void BM_Train(benchmark::State& state) {
  TBenchMessages& messages = Messages();
  messages.Last.clear();
  const TTrainingFolder& set = TrainingSet(static_cast<int>(state.range(0)));
  auto form = CreatedForm();
  TOneAnswer answer(set.DataFile());
  rt::Application().Dialogs = &answer;
  form->Button5.OnClick();
  rt::Application().Dialogs = nullptr;

  for (auto _ : state) {
    form->Button2.OnClick();
    state.PauseTiming();
    ClearPanes(*form);
    state.ResumeTiming();
  }
  if (!messages.Last.empty()) state.SkipWithError(messages.Last.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Train)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
