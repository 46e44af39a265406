#pragma once
// Where a picture reader takes a file's bytes from: positioned reads over
// something of a known size. The program's files (rt::TFile) are one; bytes
// in memory are another. A source reports its own read failures by throwing;
// the readers let them pass.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

class TByteSource {
 public:
  virtual std::uint64_t Size() const = 0;

  // Reads up to out.size() bytes at offset; returns how many were read, which
  // is fewer only at the end of the data.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // The bytes from offset to offset + count (clipped to the end of the data).
  std::vector<std::uint8_t> Read(std::uint64_t offset, std::size_t count) const;

 protected:
  TByteSource() = default;
  TByteSource(const TByteSource&) = default;
  TByteSource& operator=(const TByteSource&) = default;
  ~TByteSource() = default;
};

// Bytes in memory as a source, for readers fed from anything but a file.
// The bytes must outlive it.
class TMemorySource final : public TByteSource {
 public:
  explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace pictures
