// Writes the hostile metafiles as files, at the sizes that took seconds to
// minutes (or with --small at the tests' sizes), to open in the program or
// time with faceid-inspect --draw; nothing that large is checked in.
//   make_hostile_metafiles [--small] FOLDER
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tests/metafile/HostileMetafiles.h"

int main(int argc, char** argv) {
  const bool small = argc == 3 && std::string(argv[1]) == "--small";
  if (argc != (small ? 3 : 2)) {
    std::cerr << "usage: make_hostile_metafiles [--small] FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  std::filesystem::create_directories(folder);
  for (const testing_support::THostileMetafile& f : testing_support::HostileMetafiles(!small)) {
    const std::filesystem::path path = folder / (f.Name + (f.Emf ? ".emf" : ".wmf"));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(f.Bytes.data(), static_cast<std::streamsize>(f.Bytes.size()));
    if (!out) {
      std::cerr << "make_hostile_metafiles: cannot write " << path.string() << "\n";
      return 1;
    }
    std::cout << path.string() << "\n";
  }
  return 0;
}
