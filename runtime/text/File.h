#pragma once
// A file opened for reading. Only regular files open: a directory, a pipe or
// a device picked by mistake fails at once instead of blocking or never ending.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pictures/ByteSource.h"

namespace rt {

class TFile final : public pictures::TByteSource {
 public:
  // Throws Exception("Cannot open file %s").
  static TFile Open(const std::string& path);

  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile();

  const std::string& Path() const { return path_; }
  std::uint64_t Size() const override { return size_; }

  // Throws Exception("Stream read error").
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  TFile(int fd, std::string path, std::uint64_t size);
  int fd_ = -1;
  std::string path_;
  std::uint64_t size_ = 0;
};

}  // namespace rt
