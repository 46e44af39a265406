// faceid-inspect: what faceid reads of a picture.
//
//   faceid-inspect [--pixels] PICTURE...
//
// For each picture: its kind and size, or the message the program would show
// for it; with --pixels, the top-left 30 x 30 colours as the engine reads
// them (0x00BBGGRR, one line for each y, x from left to right); then, for a
// bitmap, the 20 feature lines exactly as a training run lists them.
// Exit status: 0 when every picture was read, 1 when any failed, 2 for wrong usage.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Analysis.h"
#include "pictures/Bitmap.h"
#include "runtime/text/CodePage.h"
#include "runtime/components/ErrorBox.h"
#include "runtime/text/Exception.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Texts.h"

namespace {

const char* KindName(rt::TGraphicKind kind) {
  switch (kind) {
    case rt::TGraphicKind::Bitmap: return "bitmap";
    case rt::TGraphicKind::Icon: return "icon";
    case rt::TGraphicKind::Metafile: return "metafile";
  }
  return "picture";
}

void PrintPixels(const rt::TCanvas& canvas) {
  for (std::int32_t y = 0; y < TConverter::SAMPLE_SIZE; ++y) {
    for (std::int32_t x = 0; x < TConverter::SAMPLE_SIZE; ++x)
      std::printf(x == 0 ? "%08X" : " %08X", static_cast<unsigned>(canvas.GetPixel(x, y)));
    std::printf("\n");
  }
}

// Returns false when the picture could not be read.
bool Inspect(const std::string& path, bool pixels, TPWD& engine) {
  std::unique_ptr<rt::TGraphic> graphic;
  try {
    graphic = rt::LoadGraphicFromFile(path);
  } catch (const rt::Exception& e) {
    std::printf("%s: %s\n", path.c_str(), rt::ErrorBoxText(e.Message).c_str());
    return false;
  }
  std::printf("%s: %s %d x %d\n", path.c_str(), KindName(graphic->Kind()), graphic->Width(), graphic->Height());
  if (graphic->Kind() != rt::TGraphicKind::Bitmap) {
    if (pixels) std::printf("%s: %s\n", path.c_str(), rt::ErrorBoxText(rt::Text(rt::TextId::NotABitmap)).c_str());
    return true;
  }
  const rt::TCanvas& canvas = static_cast<const rt::TBitmap&>(*graphic).Canvas();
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

int Usage() {
  std::fprintf(stderr, "usage: faceid-inspect [--pixels] PICTURE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool pixels = false;
  std::vector<std::string> pictures;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--pixels") {
      pixels = true;
    } else if (options && (arg == "--help" || arg == "-h")) {
      std::printf("usage: faceid-inspect [--pixels] PICTURE...\n");
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return Usage();
    } else {
      pictures.push_back(arg);
    }
  }
  if (pictures.empty()) return Usage();
  try {
    rt::InitCodePage();
    TPWDPtr engine = TPWD::Create();
    bool allRead = true;
    for (const std::string& path : pictures) allRead = Inspect(path, pixels, *engine) && allRead;
    std::fflush(stdout);
    return allRead ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "faceid-inspect: %s\n", e.what());
    return 1;
  }
}
