#include "binding/driver_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace driver_buffer {

#ifdef ZORVAN_GUARD_ZONES
namespace {

// The block's size sits in a header before it (as wide as the strictest alignment, so that the
// block keeps it); the zone follows its last byte.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kZone = 64;
constexpr unsigned char kPattern = 0xFD;

}  // namespace

void* Allocate(std::size_t bytes) noexcept {
  if (bytes > SIZE_MAX - kHeader - kZone) return nullptr;
  // Through operator new, so that a test's allocation hook sees these requests too.
  auto* start = static_cast<unsigned char*>(::operator new(kHeader + bytes + kZone, std::nothrow));
  if (start == nullptr) return nullptr;
  std::memcpy(start, &bytes, sizeof bytes);
  std::memset(start + kHeader, 0, bytes);
  std::memset(start + kHeader + bytes, kPattern, kZone);
  return start + kHeader;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  unsigned char* start = static_cast<unsigned char*>(block) - kHeader;
  std::size_t bytes = 0;
  std::memcpy(&bytes, start, sizeof bytes);
  const unsigned char* zone = start + kHeader + bytes;
  for (std::size_t i = 0; i < kZone; ++i) {
    if (zone[i] != kPattern) {
      std::fprintf(stderr, "guard zone damaged: a store %zu bytes past the end of a %zu-byte driver buffer\n",
                   i, bytes);
      std::abort();
    }
  }
  ::operator delete(start);
}
#else
// From calloc: a large buffer then comes as fresh zero pages, not zeroed byte by byte.
void* Allocate(std::size_t bytes) noexcept { return std::calloc(bytes == 0 ? 1 : bytes, 1); }
void Release(void* block) noexcept { std::free(block); }
#endif

}  // namespace driver_buffer
