#pragma once
// Milliseconds since the system started, in 32 bits (it wraps after 49.7 days).
#include <cstdint>

namespace rt {

std::uint32_t GetTickCount();

// A reading as the program writes it: a signed 32-bit integer.
inline std::int32_t TickAsInt(std::uint32_t tick) { return static_cast<std::int32_t>(tick); }

// t1 − t0 in 32-bit arithmetic, right across a wrap.
inline std::int32_t TickDifference(std::uint32_t t1, std::uint32_t t0) {
  return static_cast<std::int32_t>(t1 - t0);
}

}  // namespace rt
