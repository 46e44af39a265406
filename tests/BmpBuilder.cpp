#include "tests/BmpBuilder.h"

namespace testing_support {

void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Patch32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Rows24(std::int32_t width, std::int32_t height, const PixelFunction& colour, bool topDown) {
  std::string out;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  for (std::int32_t i = 0; i < height; ++i) {
    const std::int32_t y = topDown ? i : height - 1 - i;
    std::string row;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      row.push_back(static_cast<char>((c >> 16) & 0xFF));
      row.push_back(static_cast<char>((c >> 8) & 0xFF));
      row.push_back(static_cast<char>(c & 0xFF));
    }
    row.resize(stride, '\0');
    out += row;
  }
  return out;
}

std::string IndexedRows(std::int32_t width, std::int32_t height, int bits,
                        const std::function<unsigned(std::int32_t x, std::int32_t y)>& index) {
  std::string out;
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  for (std::int32_t y = height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
      const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
      row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (index(x, y) << shift));
    }
    out += row;
  }
  return out;
}

std::string DibFields::Header() const {
  std::string out;
  Put32(out, HeaderSize);
  if (HeaderSize == 12) {
    Put16(out, static_cast<std::uint32_t>(Width));
    Put16(out, static_cast<std::uint32_t>(Height));
    Put16(out, Planes);
    Put16(out, BitCount);
  } else {
    std::string fields;
    Put32(fields, static_cast<std::uint32_t>(Width));
    Put32(fields, static_cast<std::uint32_t>(Height));
    Put16(fields, Planes);
    Put16(fields, BitCount);
    Put32(fields, Compression);
    Put32(fields, static_cast<std::uint32_t>(Pixels.size()));
    Put32(fields, 2835);
    Put32(fields, 2835);
    Put32(fields, ColorsUsed.value_or(static_cast<std::uint32_t>(Palette.size())));
    Put32(fields, 0);
    if (HeaderSize >= 52 && HeaderSize != 64)
      for (std::uint32_t m : Masks) Put32(fields, m);
    fields.resize(HeaderSize - 4, '\0');
    out += fields;
    if (HeaderSize < 52 || HeaderSize == 64)
      for (std::uint32_t m : Masks) Put32(out, m);
  }
  for (std::uint32_t c : Palette) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
    out.push_back(static_cast<char>((c >> 16) & 0xFF));
    if (HeaderSize != 12) out.push_back('\0');
  }
  return out;
}

std::string BmpFields::Bytes() const {
  const std::string dib = Header();
  const std::uint32_t at = PixelsAt.value_or(static_cast<std::uint32_t>(14 + dib.size()));
  std::string out = "BM";
  Put32(out, static_cast<std::uint32_t>(14 + dib.size() + Pixels.size()));
  Put32(out, 0);
  Put32(out, at);
  out += dib;
  if (at > out.size()) out.resize(at, '\0');
  out += Pixels;
  return out;
}

std::string Bmp24(std::int32_t width, std::int32_t height, const PixelFunction& colour) {
  BmpFields bmp;
  bmp.Width = width;
  bmp.Height = height;
  bmp.BitCount = 24;
  bmp.Pixels = Rows24(width, height, colour);
  return bmp.Bytes();
}

}  // namespace testing_support
