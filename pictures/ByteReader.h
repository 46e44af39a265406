/*
 * A cursor over borrowed bytes: each read checks the bytes left, builds values low byte first and
 * moves the position on. Sub hands out a reader over a slice, so a nested structure cannot read
 * past its declared size.
 */
#pragma once
// Bounds-checked little-endian reads over a span of bytes. Every reader of a
// file format reads through this; running past the end is a DecodeError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pictures/DecodeError.h"

namespace pictures {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t Size() const { return data_.size(); }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }

  // Seeking exactly to the end is allowed and leaves AtEnd true.
  void Seek(std::size_t position) {
    if (position > data_.size()) throw DecodeError(DecodeFailure::Truncated, "seek past end");
    pos_ = position;
  }
  // CheckedAdd makes a count that would wrap throw TooLarge instead of landing on a small
  // position.
  void Skip(std::size_t count) { Seek(CheckedAdd(pos_, count)); }

  std::span<const std::uint8_t> Bytes(std::size_t count) {
    Need(count);
    auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  // A reader over the next `count` bytes, which it consumes.
  ByteReader Sub(std::size_t count) { return ByteReader(Bytes(count)); }

  std::uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  std::uint16_t U16() {
    Need(2);
    // Low byte first: the bytes 0x34, 0x12 read as 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) |
                      (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

 private:
  void Need(std::size_t count) const {
    // Compared with the bytes left rather than pos_ + count, so a huge count cannot wrap past the
    // check.
    if (count > data_.size() - pos_) throw DecodeError(DecodeFailure::Truncated, "read past end");
  }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace pictures
