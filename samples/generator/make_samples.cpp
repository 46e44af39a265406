// Writes the sample training set: six people, four pictures each, and one
// probe picture of each person that is not in the training list.
//
// The program describes a picture by the top-left 30 x 30 pixels only, so
// each person's pictures share a backdrop pattern there (a column profile of
// their own) and vary from picture to picture by lighting, a small shift and
// noise. The rest of the picture is a simple drawn face for the eye.
//
//   make_samples FOLDER     writes FOLDER/train.txt, FOLDER/people/*.bmp and
//                           FOLDER/probes/*.bmp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kPicturesPerPerson = 4;

struct Person {
  const char* name;
  double frequency;  // of the backdrop's column pattern
  double phase;
  double depth;
  std::uint8_t skin[3];  // B, G, R
};

constexpr Person kPeople[] = {
    {"Amy", 0.21, 0.3, 0.45, {150, 180, 230}}, {"Ben", 0.37, 1.9, 0.40, {120, 160, 210}},
    {"Chen", 0.12, 2.8, 0.50, {140, 190, 240}}, {"Dana", 0.55, 0.9, 0.35, {100, 140, 190}},
    {"Eli", 0.29, 4.1, 0.42, {130, 170, 220}},  {"Fang", 0.08, 5.2, 0.30, {160, 200, 245}},
};

// A small deterministic generator, so the set is the same on every machine.
struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

struct Image {
  std::vector<std::uint8_t> bgr = std::vector<std::uint8_t>(kSize * kSize * 3);
  void Set(int x, int y, double b, double g, double r) {
    std::uint8_t* p = &bgr[(y * kSize + x) * 3];
    p[0] = Clamp(b);
    p[1] = Clamp(g);
    p[2] = Clamp(r);
  }
};

Image Draw(const Person& person, int picture, std::uint32_t seed) {
  Random random{seed};
  const double light = 0.92 + 0.16 * random.Unit();
  const double shift = random.Unit() * 1.5;
  Image image;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // The backdrop: bright columns and dark columns in the person's rhythm.
      double profile = 0.55 + person.depth * std::sin(person.frequency * (x + shift) + person.phase);
      double grey = 255.0 * profile * light * (0.9 + 0.1 * std::cos(0.05 * y)) + (random.Unit() - 0.5) * 8;
      double b = grey, g = grey, r = grey;
      // The face: an oval below and right of the backdrop's corner.
      double dx = (x - 40.0) / 17.0, dy = (y - 40.0) / 21.0;
      if (dx * dx + dy * dy < 1.0) {
        b = person.skin[0] * light;
        g = person.skin[1] * light;
        r = person.skin[2] * light;
        bool eye = (std::abs(y - 35) < 2) && (std::abs(x - 34) < 2 || std::abs(x - 46) < 2);
        bool mouth = std::abs(y - 50 - (picture % 2)) < 1 && std::abs(x - 40) < 6;
        if (eye || mouth) b = g = r = 40;
      }
      image.Set(x, y, b, g, r);
    }
  }
  return image;
}

void Put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}

// A 24-bit bottom-up BMP with a 40-byte header.
void WriteBmp(const std::filesystem::path& path, const Image& image) {
  const std::uint32_t stride = (kSize * 3 + 3) & ~3u;
  const std::uint32_t pixels = stride * kSize;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.put('B').put('M');
  Put32(out, 54 + pixels);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kSize);
  Put32(out, kSize);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, pixels);
  Put32(out, 3780);  // 96 dpi
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = kSize - 1; y >= 0; --y) {
    out.write(reinterpret_cast<const char*>(&image.bgr[y * kSize * 3]), kSize * 3);
    for (std::uint32_t pad = kSize * 3; pad < stride; ++pad) out.put(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "people");
  std::filesystem::create_directories(folder / "probes");
  std::ofstream list(folder / "train.txt", std::ios::binary | std::ios::trunc);
  std::uint32_t seed = 20261215;
  for (const Person& person : kPeople) {
    std::string lower = person.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int n = 1; n <= kPicturesPerPerson; ++n) {
      std::string file = "people/" + lower + "_" + std::to_string(n) + ".bmp";
      WriteBmp(folder / file, Draw(person, n, seed++));
      list << file << ',' << person.name << "\r\n";
    }
    WriteBmp(folder / "probes" / (lower + ".bmp"), Draw(person, 0, seed++));
  }
  return list ? 0 : 1;
}
