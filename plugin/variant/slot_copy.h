// Host-to-buffer copies of values whose size the host decides (texts, pictures, BLOBs). The
// buffer was sized at binding time, so a value that has grown since is cut to its slot rather
// than written past it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// `read(destination)` is a host getter: it writes the whole value to a non-null destination and
// returns its byte count, or returns the count alone for a null one. Writes at most `slotSize`
// bytes into `slot`; false when the value was not written whole. A value that fits goes straight
// into the slot. Only a longer one passes through a scratch copy, released before returning.
// When even that cannot be had, the slot gets nothing.
template <typename Read>
bool CopyIntoSlot(char* slot, int32_t slotSize, Read read) {
  const int32_t count = read(nullptr);
  if (count <= 0) return true;
  if (count <= slotSize) {
    read(slot);
    return true;
  }
  if (slotSize <= 0) return false;
  std::unique_ptr<char[]> whole(new (std::nothrow) char[static_cast<size_t>(count)]);
  if (!whole) return false;
  const int32_t got = read(whole.get());
  const int32_t kept = got < slotSize ? got : slotSize;
  if (kept > 0) std::memcpy(slot, whole.get(), static_cast<size_t>(kept));
  return false;
}

// The byte count that CopyIntoSlot writes for a value of `count` bytes.
inline int32_t SlotCount(int32_t count, int32_t slotSize) {
  if (count <= 0 || slotSize <= 0) return 0;
  return count < slotSize ? count : slotSize;
}
