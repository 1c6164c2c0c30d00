// Buffers whose addresses the plug-in hands a driver. Drivers are not instrumented, so no
// sanitizer sees a store of theirs past one of these. In a build with ZORVAN_GUARD_ZONES each
// buffer is followed by a guard zone of a fixed pattern, checked when the buffer is released. A
// damaged zone aborts the process with a message, so a test fails at the latest when the binding
// or the command ends. Without it they are plain zero-filled blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace driver_buffer {

// A zero-filled block of `bytes` bytes (at least one); null when memory is refused.
void* Allocate(std::size_t bytes) noexcept;
// Releases a block of Allocate (null is ignored), checking its guard zone first.
void Release(void* block) noexcept;

struct Deleter {
  void operator()(void* block) const noexcept { Release(block); }
};
template <typename T>
using Array = std::unique_ptr<T[], Deleter>;

// `count` zero-filled elements; null when memory is refused or the size does not fit.
template <typename T>
Array<T> NewArray(std::size_t count) noexcept {
  if (count > SIZE_MAX / sizeof(T)) return Array<T>();
  return Array<T>(static_cast<T*>(Allocate(count * sizeof(T))));
}

}  // namespace driver_buffer
