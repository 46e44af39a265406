#pragma once
// The one channel for a picture reader's failures. It keeps the specific
// reason; the picture loader turns it into the system's message.
#include <cstddef>
#include <cstdint>
#include <exception>

namespace pictures {

enum class DecodeFailure {
  Truncated,    // the file ends before the data its headers promise
  Malformed,    // a field holds a value the format does not allow
  Unsupported,  // a valid variant this program does not read
  TooLarge,     // a size beyond the limits this program holds
};

class DecodeError : public std::exception {
 public:
  DecodeError(DecodeFailure why, const char* detail) : Why(why), Detail(detail) {}
  const char* what() const noexcept override { return Detail; }
  DecodeFailure Why;
  const char* Detail;  // a static string, for tests and debugging
};

// Size arithmetic that cannot wrap: an overflow is a size beyond our limits.
inline std::size_t CheckedAdd(std::size_t a, std::size_t b) {
  std::size_t r;
  if (__builtin_add_overflow(a, b, &r)) throw DecodeError(DecodeFailure::TooLarge, "size overflow");
  return r;
}
inline std::size_t CheckedMul(std::size_t a, std::size_t b) {
  std::size_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw DecodeError(DecodeFailure::TooLarge, "size overflow");
  return r;
}

}  // namespace pictures
