#include "hostapi/handles.h"

#include <cstring>

#include "hostapi/hostcall.h"

namespace {

// The blocks the plug-in has locked and not unlocked yet, innermost last. Operations lock and
// unlock in pairs. Only a command cut short by an exception leaves entries behind, and the entry
// point unlocks them. Fixed in size so that recording a lock never allocates. Locks nested deeper
// (no operation comes near) are not recorded.
PA_Handle sLocked[16];
std::size_t sLockedCount = 0;

void RecordLock(PA_Handle handle) {
  if (sLockedCount < sizeof sLocked / sizeof sLocked[0]) sLocked[sLockedCount++] = handle;
}

void RecordUnlock(PA_Handle handle) {
  for (std::size_t i = sLockedCount; i > 0; --i) {
    if (sLocked[i - 1] != handle) continue;
    for (std::size_t j = i; j < sLockedCount; ++j) sLocked[j - 1] = sLocked[j];
    --sLockedCount;
    return;
  }
}

HostCallBlock HandleCall(HandleOp op, PA_Handle handle, intptr_t size) {
  HostCallBlock block;  // uncleared: the service reads the four fields set here
  block.param1 = op;
  block.handle = reinterpret_cast<intptr_t>(handle);
  block.param2 = size;
  block.error = 0;
  CallHost(kSelHandle, block);
  sErrorCode = block.error;
  return block;
}

}  // namespace

PA_Handle PA_NewHandle(int32_t size) {
  HostCallBlock block = HandleCall(kHandleNew, nullptr, size);
  return reinterpret_cast<PA_Handle>(block.handle);
}

void PA_DisposeHandle(PA_Handle handle) {
  if (handle == nullptr) {
    sErrorCode = 0;
    return;
  }
  HandleCall(kHandleDispose, handle, 0);
}

uint8_t PA_SetHandleSize(PA_Handle handle, int32_t size) {
  HostCallBlock block = HandleCall(kHandleSetSize, handle, size);
  return block.error == 0 ? 1 : 0;
}

int32_t PA_GetHandleSize(PA_Handle handle) {
  HostCallBlock block = HandleCall(kHandleGetSize, handle, 0);
  return static_cast<int32_t>(block.param2);
}

char* PA_LockHandle(PA_Handle handle) {
  HostCallBlock block = HandleCall(kHandleLock, handle, 0);
  char* address = reinterpret_cast<char*>(block.param3);
  if (address != nullptr) RecordLock(handle);
  return address;
}

void PA_UnlockHandle(PA_Handle handle) {
  RecordUnlock(handle);
  HandleCall(kHandleUnlock, handle, 0);
}

std::size_t LockedHandleCount() { return sLockedCount; }

void UnlockHandlesAbove(std::size_t count) {
  while (sLockedCount > count) PA_UnlockHandle(sLocked[sLockedCount - 1]);
}

void PA_MoveBlock(const void* source, void* destination, int32_t length) {
  if (source == nullptr || destination == nullptr || length <= 0) return;
  auto* from = static_cast<const unsigned char*>(source);
  auto* to = static_cast<unsigned char*>(destination);
  const auto n = static_cast<size_t>(length);
  if (to >= from + n || from >= to + n) {
    std::memcpy(to, from, n);
    return;
  }
  // Overlapping ranges keep the host's rule: one byte at a time, in increasing address order.
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}
