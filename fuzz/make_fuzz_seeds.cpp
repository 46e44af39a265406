// Writes the seeds that no program wrote for the fuzz targets: a PNG bomb
// (an icon whose PNG entry goes on with deflated zeros after its last row),
// the hostile metafiles the drawing tests use and an EMF+ file of every
// record, each behind the byte that picks its format for fuzz_metafile.
//   make_fuzz_seeds FOLDER   (writes FOLDER/ico and FOLDER/metafile)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/metafile/HostileMetafiles.h"
#include "tests/metafile/MetafileBuilder.h"
#include "tests/PngBuilder.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "ico");
  std::filesystem::create_directories(folder / "metafile");
  // 256 x 256 at 16 bits, interlaced, in 200 KiB: about 200 MB to inflate.
  Write(folder / "ico" / "png_bomb.ico", testing_support::PngBombIcon(256, std::size_t{200} << 10));
  for (const testing_support::THostileMetafile& f : testing_support::HostileMetafiles(false))
    Write(folder / "metafile" / (f.Name + (f.Emf ? ".emf" : ".wmf")), std::string(1, f.Emf ? '\0' : '\1') + f.Bytes);
  Write(folder / "metafile" / "emfplus_sample.emf", std::string(1, '\0') + testing_support::PlusSampleFile());
  return 0;
}
