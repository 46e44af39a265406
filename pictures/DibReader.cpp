#include "pictures/DibReader.h"

#include <algorithm>
#include <bit>

#include "pictures/DecodeError.h"

namespace pictures {
namespace {

// Info header sizes. The Windows headers are 40 bytes (with the masks after
// it), 52 and 56 (masks inside) and the V4 and V5 headers of 108 and 124 bytes.
// OS/2 1.x has a 12-byte header of 16-bit fields and 3-byte palette entries;
// OS/2 2.x has a 64-byte header that a writer may cut after any field down to
// 16 bytes, the fields left out reading as zero. A 40-byte OS/2 2.x header is
// laid out like the Windows one and is read as such.
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kV2Header = 52;
constexpr std::uint32_t kV3Header = 56;
constexpr std::uint32_t kV4Header = 108;
constexpr std::uint32_t kV5Header = 124;
constexpr std::uint32_t kOs2MinHeader = 16;
constexpr std::uint32_t kOs2MaxHeader = 64;

// The compression field's values.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;  // OS/2 2.x: Huffman 1D
constexpr std::uint32_t kBiJpeg = 4;       // OS/2 2.x: RLE24
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::uint32_t kBiCmyk = 11;
constexpr std::uint32_t kBiCmykRle4 = 13;

// Channels this narrow widen through a table rather than a division.
constexpr unsigned kTableBits = 12;

[[noreturn]] void Fail(DecodeFailure why, const char* detail) { throw DecodeError(why, detail); }

bool IsWindowsHeader(std::uint32_t size) {
  return size == kInfoHeader || size == kV2Header || size == kV3Header || size == kV4Header ||
         size == kV5Header;
}

// The palette's colour for the stored blue, green and red bytes.
TColor Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) { return red | (green << 8) | (blue << 16); }

void CheckMasks(const DibFormat& f) {
  const DibChannel* channels[] = {&f.Red, &f.Green, &f.Blue, &f.Alpha};
  std::uint32_t seen = 0;
  for (const DibChannel* c : channels) {
    const std::uint32_t m = c->Mask;
    if (m == 0) continue;
    // Bits of one channel lie side by side.
    const std::uint32_t run = m >> std::countr_zero(m);
    if ((run & (run + 1)) != 0) Fail(DecodeFailure::Malformed, "colour mask with a gap");
    if (f.BitCount < 32 && (m >> f.BitCount) != 0) Fail(DecodeFailure::Malformed, "colour mask wider than the pixel");
    if ((seen & m) != 0) Fail(DecodeFailure::Malformed, "colour masks overlap");
    seen |= m;
  }
}

}  // namespace

DibChannel DibChannel::FromMask(std::uint32_t mask) {
  DibChannel c;
  c.Mask = mask;
  if (mask == 0) return c;
  c.Shift = static_cast<std::uint8_t>(std::countr_zero(mask));
  c.Bits = static_cast<std::uint8_t>(std::popcount(mask));
  if (c.Bits != 8 && c.Bits <= kTableBits) {
    const std::uint32_t max = (1u << c.Bits) - 1;
    c.Table.resize(std::size_t{max} + 1);
    for (std::uint32_t v = 0; v <= max; ++v) c.Table[v] = static_cast<std::uint8_t>((v * 510 + max) / (2 * max));
  }
  return c;
}

DibFormat ReadDibHeader(ByteReader& dib, std::optional<std::size_t> pixelsAt) {
  const std::uint32_t headerSize = dib.U32();
  const bool core = headerSize == kCoreHeader;
  const bool windows = IsWindowsHeader(headerSize);
  // An OS/2 2.x header ends on a field boundary; its fields are 2 or 4 bytes.
  const bool os2 = !core && !windows && headerSize >= kOs2MinHeader && headerSize <= kOs2MaxHeader &&
                   headerSize % 2 == 0;
  if (!core && !windows && !os2) Fail(DecodeFailure::Malformed, "unknown info header size");
  ByteReader h = dib.Sub(headerSize - 4);

  std::int64_t width, height;
  std::uint16_t planes, bitCount;
  std::uint32_t compression = kBiRgb, colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (core) {
    width = h.U16();
    height = h.U16();
    planes = h.U16();
    bitCount = h.U16();
  } else {
    width = h.I32();
    height = h.I32();
    planes = h.U16();
    bitCount = h.U16();
    auto field = [&h]() -> std::uint32_t { return h.Remaining() >= 4 ? h.U32() : 0; };
    compression = field();
    field();  // size of the pixel data: the rows' own size is what counts
    field();  // horizontal resolution
    field();  // vertical resolution
    colorsUsed = field();
    field();  // important colours
    if (windows && headerSize >= kV2Header) {
      masks[0] = h.U32();
      masks[1] = h.U32();
      masks[2] = h.U32();
      if (headerSize >= kV3Header) masks[3] = h.U32();
    }
  }

  DibFormat f;
  if (width <= 0) Fail(DecodeFailure::Malformed, "width not positive");
  if (height == 0) Fail(DecodeFailure::Malformed, "height zero");
  if (planes != 1) Fail(DecodeFailure::Malformed, "plane count not 1");
  f.TopDown = height < 0;
  if (f.TopDown) height = -height;
  // Each side is below 2^32, so the product cannot wrap.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kDibMaxDecodedBytes / 4) Fail(DecodeFailure::TooLarge, "decoded size beyond the limit");
  f.Width = static_cast<std::int32_t>(width);
  f.Height = static_cast<std::int32_t>(height);
  f.BitCount = bitCount;

  bool alphaField = false;
  switch (compression) {
    case kBiRgb: f.Compression = DibCompression::None; break;
    case kBiRle8: f.Compression = DibCompression::Rle8; break;
    case kBiRle4: f.Compression = DibCompression::Rle4; break;
    case kBiBitfields:
      if (os2) Fail(DecodeFailure::Unsupported, "OS/2 Huffman compression");
      f.Compression = DibCompression::Bitfields;
      break;
    case kBiAlphaBitfields:
      f.Compression = DibCompression::Bitfields;
      alphaField = true;
      break;
    case kBiJpeg: Fail(DecodeFailure::Unsupported, "embedded JPEG or OS/2 RLE24");
    case kBiPng: Fail(DecodeFailure::Unsupported, "embedded PNG");
    default:
      if (compression >= kBiCmyk && compression <= kBiCmykRle4) Fail(DecodeFailure::Unsupported, "CMYK");
      Fail(DecodeFailure::Malformed, "unknown compression");
  }

  switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
      if (f.Compression == DibCompression::Bitfields ||
          (f.Compression == DibCompression::Rle8 && bitCount != 8) ||
          (f.Compression == DibCompression::Rle4 && bitCount != 4))
        Fail(DecodeFailure::Malformed, "compression does not fit the bit count");
      break;
    case 16:
    case 32:
      if (f.Compression == DibCompression::Rle8 || f.Compression == DibCompression::Rle4)
        Fail(DecodeFailure::Malformed, "compression does not fit the bit count");
      break;
    case 24:
      if (f.Compression != DibCompression::None) Fail(DecodeFailure::Malformed, "compression does not fit the bit count");
      break;
    case 64: Fail(DecodeFailure::Unsupported, "64-bit pixels");
    default: Fail(DecodeFailure::Malformed, "bit count");
  }
  const bool rle = f.Compression == DibCompression::Rle8 || f.Compression == DibCompression::Rle4;
  // The platform keeps compressed rows bottom-up only.
  if (rle && f.TopDown) Fail(DecodeFailure::Malformed, "top-down compressed rows");
  if (rle && pixels > kDibMaxRlePixels) Fail(DecodeFailure::TooLarge, "compressed picture beyond the limit");
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  if (stride > kDibMaxRowBytes) Fail(DecodeFailure::TooLarge, "row size beyond the limit");
  f.Stride = static_cast<std::size_t>(stride);

  if (f.Compression == DibCompression::Bitfields) {
    if (!(windows && headerSize >= kV2Header)) {
      // A 40-byte header is followed by the masks.
      masks[0] = dib.U32();
      masks[1] = dib.U32();
      masks[2] = dib.U32();
      if (alphaField) masks[3] = dib.U32();
    }
  } else if (bitCount == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
    masks[3] = 0;
  } else if (bitCount == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
    masks[3] = 0xFF000000;  // unused by a bitmap; an icon's alpha
  }
  if (bitCount == 16 || bitCount == 32) {
    f.Red = DibChannel::FromMask(masks[0]);
    f.Green = DibChannel::FromMask(masks[1]);
    f.Blue = DibChannel::FromMask(masks[2]);
    f.Alpha = DibChannel::FromMask(masks[3]);
    CheckMasks(f);
  }

  // The palette: as many entries as the header declares, or a full one for
  // the indexed depths when it declares none (OS/2 1.x declares nothing).
  if (colorsUsed > kDibMaxPaletteEntries) Fail(DecodeFailure::Malformed, "palette count beyond the limit");
  const std::size_t entrySize = core ? 3 : 4;
  const std::size_t fullPalette = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
  const std::size_t stored = colorsUsed != 0 ? colorsUsed : fullPalette;
  const std::size_t paletteAt = dib.Position();
  std::size_t wanted = std::min(stored, fullPalette);
  if (pixelsAt) {
    if (*pixelsAt < paletteAt) Fail(DecodeFailure::Malformed, "pixel data inside the headers");
    // A short palette: the pixel data starts before the palette would end.
    wanted = std::min(wanted, (*pixelsAt - paletteAt) / entrySize);
    f.PixelsAt = *pixelsAt;
  } else {
    f.PixelsAt = CheckedAdd(paletteAt, CheckedMul(stored, entrySize));
  }
  for (std::size_t i = 0; i < wanted; ++i) {
    ByteReader entry = dib.Sub(entrySize);
    const std::uint32_t blue = entry.U8();
    const std::uint32_t green = entry.U8();
    const std::uint32_t red = entry.U8();
    f.Palette[i] = Rgb(red, green, blue);
  }
  return f;
}

void DecodeDibPixels(const DibFormat& f, std::span<const std::uint8_t> row, std::size_t first,
                     std::span<TColor> out) {
  const std::size_t n = out.size();
  const std::uint64_t firstBit = std::uint64_t{first} * f.BitCount;
  // Below 8 bits a pixel, the first column may share its byte with columns
  // left of it.
  const unsigned lead = static_cast<unsigned>(firstBit % 8);
  const std::size_t used = static_cast<std::size_t>((lead + std::uint64_t{n} * f.BitCount + 7) / 8);
  ByteReader stored(row);
  stored.Skip(static_cast<std::size_t>(firstBit / 8));
  ByteReader px(stored.Bytes(used));
  switch (f.BitCount) {
    case 1:
    case 2:
    case 4: {
      // The leftmost pixel is in the byte's high bits.
      const unsigned bits = f.BitCount;
      const unsigned perByte = 8 / bits;
      const unsigned mask = (1u << bits) - 1;
      for (std::size_t x = 0, k = lead / bits + 1; x < n; k = 1) {
        const unsigned byte = px.U8();
        for (; k <= perByte && x < n; ++k, ++x) out[x] = f.Palette[(byte >> (8 - bits * k)) & mask];
      }
      break;
    }
    case 8:
      for (std::size_t x = 0; x < n; ++x) out[x] = f.Palette[px.U8()];
      break;
    case 16:
      for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t v = px.U16();
        out[x] = f.Red.Expand(v) | (f.Green.Expand(v) << 8) | (f.Blue.Expand(v) << 16);
      }
      break;
    case 24:
      for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t blue = px.U8();
        const std::uint32_t green = px.U8();
        const std::uint32_t red = px.U8();
        out[x] = Rgb(red, green, blue);
      }
      break;
    case 32:
      if (f.Red.Mask == 0x00FF0000 && f.Green.Mask == 0x0000FF00 && f.Blue.Mask == 0x000000FF) {
        for (std::size_t x = 0; x < n; ++x) {
          const std::uint32_t v = px.U32();
          out[x] = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
        }
      } else {
        for (std::size_t x = 0; x < n; ++x) {
          const std::uint32_t v = px.U32();
          out[x] = f.Red.Expand(v) | (f.Green.Expand(v) << 8) | (f.Blue.Expand(v) << 16);
        }
      }
      break;
    default: Fail(DecodeFailure::Unsupported, "bit count");
  }
}

void DecodeDibRow(const DibFormat& f, std::span<const std::uint8_t> row, std::span<TColor> out,
                  std::span<std::uint8_t> alpha) {
  DecodeDibPixels(f, row, 0, out);
  const std::size_t n = out.size();
  if (alpha.empty()) return;
  if ((f.BitCount == 16 || f.BitCount == 32) && f.Alpha.Mask != 0) {
    ByteReader a(row);
    for (std::size_t x = 0; x < n && x < alpha.size(); ++x)
      alpha[x] = static_cast<std::uint8_t>(f.Alpha.Expand(f.BitCount == 16 ? a.U16() : a.U32()));
  } else {
    std::fill(alpha.begin(), alpha.end(), std::uint8_t{255});
  }
}

std::size_t DibRleInputBound(const DibFormat& f) {
  const std::size_t padded = CheckedAdd(static_cast<std::size_t>(f.Width), 3) / 4 * 4;
  const std::size_t pixels = CheckedMul(padded, static_cast<std::size_t>(f.Height));
  return CheckedAdd(CheckedMul(pixels, 4), CheckedMul(static_cast<std::size_t>(f.Height) + 1, 2));
}

std::vector<std::uint8_t> DecodeDibRle(const DibFormat& f, std::span<const std::uint8_t> data) {
  const bool four = f.Compression == DibCompression::Rle4;
  if (!four && f.Compression != DibCompression::Rle8) Fail(DecodeFailure::Malformed, "not RLE");
  const std::size_t width = static_cast<std::size_t>(f.Width);
  const std::size_t height = static_cast<std::size_t>(f.Height);
  ByteReader r(data);
  // Rows are added as the stream reaches them, so a stream cut short inside
  // a code fails before the whole picture has been allocated.
  std::vector<std::uint8_t> indices;
  // x may run past the row's end; nothing is written there.
  std::size_t x = 0, y = 0;
  // Writes count pixels from x on, pixel i being index(i), as far as the row goes.
  auto put = [&](std::size_t count, auto index) {
    if (x < width) {
      const std::size_t need = (y + 1) * width;
      if (indices.size() < need) indices.resize(need);
      std::uint8_t* out = indices.data() + y * width + x;
      const std::size_t inside = std::min(count, width - x);
      for (std::size_t i = 0; i < inside; ++i) out[i] = index(i);
    }
    x += count;
  };
  // A code takes two bytes: fewer left is the end of the data.
  while (y < height && r.Remaining() >= 2) {
    const std::uint8_t count = r.U8();
    const std::uint8_t code = r.U8();
    if (count != 0) {
      // A run: count pixels of one index, or of two alternating RLE4 indices.
      if (four)
        put(count, [code](std::size_t i) -> std::uint8_t { return (i & 1) ? code & 0x0F : code >> 4; });
      else
        put(count, [code](std::size_t) { return code; });
    } else if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta: move right and up
      x += r.U8();
      y += r.U8();
    } else {  // literal: code indices, padded to a 16-bit boundary
      const std::size_t bytes = four ? (code + 1u) / 2 : code;
      const std::span<const std::uint8_t> literal = r.Bytes(bytes);
      if (four)
        put(code, [literal](std::size_t i) -> std::uint8_t {
          return (i & 1) ? literal[i / 2] & 0x0F : literal[i / 2] >> 4;
        });
      else
        put(code, [literal](std::size_t i) { return literal[i]; });
      if ((bytes & 1) != 0 && !r.AtEnd()) r.Skip(1);
    }
  }
  indices.resize(width * height);
  return indices;
}

}  // namespace pictures
