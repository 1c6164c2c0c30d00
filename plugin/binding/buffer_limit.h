// The largest buffer a binding asks the platform for: 2^31 - 1 bytes on a 32-bit platform. Its
// byte count must fit a size_t, every offset into it a ptrdiff_t, and every length and row offset
// an SQLLEN, which is how the driver sees it. A larger binding is refused, never allocated with a
// count that wrapped round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "hostapi/odbc.h"

constexpr int64_t kLargestBuffer = [] {
  // Each is at most 64 bits wide; ptrdiff_t also bounds size_t, its unsigned counterpart.
  const auto offsets = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
  const auto lengths = static_cast<uint64_t>(std::numeric_limits<SQLLEN>::max());
  return static_cast<int64_t>(offsets < lengths ? offsets : lengths);
}();

// Bytes of `count` items of `size` bytes each (both at least 0), or -1 when they exceed
// kLargestBuffer.
constexpr int64_t BufferBytes(int64_t count, int64_t size) {
  if (count < 0 || size < 0) return -1;
  if (size != 0 && count > kLargestBuffer / size) return -1;
  return count * size;
}
