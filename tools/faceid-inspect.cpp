// faceid-inspect: what faceid reads of a picture.
//
//   faceid-inspect [--pixels] PICTURE...
//   faceid-inspect --draw OUT.png PICTURE
//
// For each picture: its kind and size, or the message the program would show
// for it; with --pixels, the top-left 30 x 30 colours as the engine reads
// them (0x00BBGGRR, one line for each y, x from left to right); then, for a
// bitmap, the 20 feature lines exactly as a training run lists them. With
// --draw, the picture as the picture box draws it, written as a PNG.
// Exit status: 0 when every picture was read, 1 when any failed, 2 for wrong usage.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Analysis.h"
#include "pictures/Bitmap.h"
#include "runtime/components/ErrorBox.h"
#include "runtime/components/Picture.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"
#include "tools/CommandLine.h"
#include "tools/Drawing.h"
#include "tools/Translation.h"

namespace {

const char* KindName(pictures::TGraphicKind kind) {
  switch (kind) {
    case pictures::TGraphicKind::Bitmap:
      return N_("bitmap");
    case pictures::TGraphicKind::Icon:
      return N_("icon");
    case pictures::TGraphicKind::Metafile:
      return N_("metafile");
  }
  return N_("picture");
}

void PrintPixels(const pictures::TCanvas& canvas) {
  for (std::int32_t y = 0; y < TConverter::SAMPLE_SIZE; ++y) {
    for (std::int32_t x = 0; x < TConverter::SAMPLE_SIZE; ++x)
      std::printf(x == 0 ? "%08X" : " %08X", static_cast<unsigned>(canvas.GetPixel(x, y)));
    std::printf("\n");
  }
}

// Returns false when the picture could not be read, or not drawn to `drawTo`.
bool Inspect(const std::string& path, bool pixels, const std::string* drawTo, const tools::TDrawing* drawing,
             TPWD& engine) {
  std::unique_ptr<pictures::TGraphic> graphic;
  try {
    graphic = rt::LoadGraphicFromFile(path);
  } catch (const rt::Exception& e) {
    std::printf("%s: %s\n", path.c_str(), rt::ErrorBoxText(e.Message).c_str());
    return false;
  }
  std::printf("%s: %s %d x %d\n", path.c_str(), tools::Say(KindName(graphic->Kind())).c_str(), graphic->Width(),
              graphic->Height());
  if (drawTo != nullptr) {
    const std::string failure = drawing->Write(*graphic, *drawTo);
    if (!failure.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "faceid-inspect: %s: %s\n", path.c_str(), failure.c_str());
      return false;
    }
  }
  if (graphic->Kind() != pictures::TGraphicKind::Bitmap) {
    if (pixels) std::printf("%s: %s\n", path.c_str(), rt::ErrorBoxText(rt::Text(rt::TextId::NotABitmap)).c_str());
    return true;
  }
  const pictures::TCanvas& canvas = static_cast<const pictures::TBitmap&>(*graphic).Canvas();
  try {
    if (pixels) PrintPixels(canvas);
    app::FeatureVector features{};
    app::AnalysePicture(engine, canvas, features);
    for (std::int32_t j = 0; j < TPWD::FEATURE_COUNT; ++j)
      std::printf("%s\n", app::FeatureLine(j, features[static_cast<std::size_t>(j)]).c_str());
  } catch (const rt::Exception& e) {
    // A lazily read bitmap whose file changed since it was opened.
    std::printf("%s: %s\n", path.c_str(), rt::ErrorBoxText(e.Message).c_str());
    return false;
  }
  return true;
}

const tools::TProgram kProgram{
    "faceid-inspect",
    {"[--pixels] PICTURE...", "--draw OUT.png PICTURE"},
    N_("Prints what faceid reads of each picture: its kind and size, or the message\n"
    "the program would show for it; then, for a bitmap, the 20 lines\n"
    "\"Feature1 = ...\" to \"Feature20 = ...\" exactly as a training run lists them.\n"
    "\n"
    "  --pixels         also print the top-left 30 x 30 colours as the engine reads\n"
    "                   them (0x00BBGGRR in hex, one line for each y, x from left\n"
    "                   to right)\n"
    "  --draw OUT.png   also write the picture as faceid's picture box draws it,\n"
    "                   whole, at its natural size, on white, as a PNG file: any\n"
    "                   of the four kinds (bmp, ico, emf, wmf); one picture only\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status: 0 when every picture was read, 1 when any failed, 2 for wrong usage.\n"),
    {{"--pixels", false}, {"--draw", true}}};

}  // namespace

int main(int argc, char** argv) {
  // The code page and the language first: --help speaks it too.
  try {
    rt::InitCodePage();
    tools::InitTranslation();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "faceid-inspect: %s\n", e.what());
    return 1;
  }
  int status = 0;
  const std::optional<tools::TCommandLine> line = tools::TCommandLine::Parse(kProgram, argc, argv, status);
  if (!line) return status;
  const bool pixels = line->Has("--pixels");
  const std::string* drawTo = line->Value("--draw");
  const std::vector<std::string>& pictures = line->Operands();
  if (pictures.empty()) return tools::UsageError(kProgram, tools::Say("no picture given"));
  if (drawTo != nullptr && pictures.size() > 1) return tools::UsageError(kProgram, tools::Say("--draw takes one picture"));
  try {
    std::unique_ptr<tools::TDrawing> drawing;
    if (drawTo != nullptr) drawing = tools::StartDrawing(argv);
    TPWDPtr engine = TPWD::Create();
    bool allRead = true;
    for (const std::string& path : pictures) allRead = Inspect(path, pixels, drawTo, drawing.get(), *engine) && allRead;
    std::fflush(stdout);
    return allRead ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "faceid-inspect: %s\n", e.what());
    return 1;
  }
}
