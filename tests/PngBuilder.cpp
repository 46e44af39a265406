#include "tests/PngBuilder.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/BmpBuilder.h"

namespace testing_support {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kIdatChunkBytes = std::size_t{64} << 10;

struct Pass {
  std::uint32_t X0, Y0, Dx, Dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

std::uint32_t Count(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// Calls each(pass, columns, rows) for every pass that holds pixels.
template <typename F>
void ForEachPass(const PngFields& f, F each) {
  const Pass* passes = f.Interlaced ? kAdam7 : &kWhole;
  const int n = f.Interlaced ? 7 : 1;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t columns = Count(f.Width, passes[i].X0, passes[i].Dx);
    const std::uint32_t rows = Count(f.Height, passes[i].Y0, passes[i].Dy);
    if (columns > 0 && rows > 0) each(passes[i], columns, rows);
  }
}

void PutBig32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

class Deflater {
 public:
  Deflater() {
    // Raw deflate: the zlib header and checksum are written around it.
    if (deflateInit2(&z_, 9, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string Run(const std::string& in, int flush) {
    std::string out;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    char buffer[1 << 14];
    int r;
    do {
      z_.next_out = reinterpret_cast<Bytef*>(buffer);
      z_.avail_out = sizeof buffer;
      r = deflate(&z_, flush);
      if (r == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out.append(buffer, sizeof buffer - z_.avail_out);
    } while (z_.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    return out;
  }

 private:
  z_stream z_{};
};

}  // namespace

std::uint64_t PngImageBytes(const PngFields& f) {
  const std::uint64_t pixelBytes = f.BitDepth == 16 ? 8 : 4;
  std::uint64_t total = 0;
  ForEachPass(f, [&](const Pass&, std::uint32_t columns, std::uint32_t rows) {
    total += std::uint64_t{rows} * (1 + columns * pixelBytes);
  });
  return total;
}

std::string PngImageData(const PngFields& f, const ArgbFunction& argb) {
  std::string out;
  ForEachPass(f, [&](const Pass& p, std::uint32_t columns, std::uint32_t rows) {
    for (std::uint32_t j = 0; j < rows; ++j) {
      out.push_back(0);  // filter: none
      for (std::uint32_t i = 0; i < columns; ++i) {
        const std::uint32_t v = argb(p.X0 + i * p.Dx, p.Y0 + j * p.Dy);
        for (int shift : {16, 8, 0, 24}) {  // red, green, blue, alpha
          const char sample = static_cast<char>((v >> shift) & 0xFF);
          out.push_back(sample);
          if (f.BitDepth == 16) out.push_back(sample);
        }
      }
    }
  });
  return out;
}

std::string DeflateWithZeros(const std::string& data, std::uint64_t zeros) {
  Deflater deflater;
  std::string stream = "\x78\xDA";
  stream += deflater.Run(data, Z_FULL_FLUSH);
  // After a full flush the compressor holds no history, so every further
  // mebibyte of zeros compresses to the same bytes: compress it twice (the
  // first may differ) and repeat the second.
  const std::string mib(kMiB, '\0');
  std::uint64_t left = zeros;
  if (left >= kMiB) {
    stream += deflater.Run(mib, Z_FULL_FLUSH);
    left -= kMiB;
  }
  if (left >= kMiB) {
    const std::string segment = deflater.Run(mib, Z_FULL_FLUSH);
    stream.reserve(stream.size() + static_cast<std::size_t>(left / kMiB) * segment.size() + 64);
    for (; left >= kMiB; left -= kMiB) stream += segment;
  }
  stream += deflater.Run(std::string(static_cast<std::size_t>(left), '\0'), Z_FINISH);
  // Adler-32 of the zeros: its first sum stays 1, the second grows by 1 a byte.
  const uLong dataSum =
      adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  const uLong zerosSum = ((zeros % 65521) << 16) | 1;
  PutBig32(stream, static_cast<std::uint32_t>(adler32_combine64(dataSum, zerosSum, static_cast<z_off64_t>(zeros))));
  return stream;
}

std::string PngFile(const PngFields& f, const std::string& zlibStream) {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutBig32(header, f.Width);
  PutBig32(header, f.Height);
  header.push_back(static_cast<char>(f.BitDepth));
  header.push_back(6);  // RGBA
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(f.Interlaced ? 1 : 0);
  Chunk(png, "IHDR", header);
  for (std::size_t at = 0; at < zlibStream.size(); at += kIdatChunkBytes)
    Chunk(png, "IDAT", zlibStream.substr(at, kIdatChunkBytes));
  Chunk(png, "IEND", "");
  return png;
}

std::string IconOfPng(const std::string& png) {
  std::string out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, 1);  // one entry
  out.push_back(0);  // 256 wide
  out.push_back(0);  // 256 high
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, static_cast<std::uint32_t>(png.size()));
  Put32(out, 6 + 16);
  return out + png;
}

std::string PngBombIcon(std::uint32_t side, std::size_t entryBytes) {
  PngFields f;
  f.Width = side;
  f.Height = side;
  f.BitDepth = 16;
  f.Interlaced = true;
  // How many mebibytes of zeros one kilobyte of stream holds, measured on a
  // small stream; then as many as fill the entry, less the chunks' framing.
  const std::size_t perMiB = DeflateWithZeros("", 2 * kMiB).size() - DeflateWithZeros("", kMiB).size();
  const std::size_t framing = 8 + 25 + 12 + 12 * (entryBytes / kIdatChunkBytes + 1) + 64;
  const std::uint64_t mebibytes = (entryBytes - framing) / perMiB;
  if (mebibytes * kMiB < PngImageBytes(f)) throw std::runtime_error("PNG bomb entry too small for its rows");
  std::string png = PngFile(f, DeflateWithZeros("", mebibytes * kMiB));
  if (png.size() > entryBytes) throw std::runtime_error("PNG bomb larger than its entry");
  return IconOfPng(png);
}

}  // namespace testing_support
