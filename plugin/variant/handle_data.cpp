/*
 * Reads and replaces the data part of a host handle whose last `trailer` bytes may be something
 * else. Sizes are worked out from the handle at each call, and bytes are moved only between a lock
 * and its unlock.
 */
#include "variant/handle_data.h"

#include "hostapi/handles.h"

namespace {

int32_t AtMost(int32_t count, int32_t limit) { return count < limit ? count : limit; }

}  // namespace

// With a 6-byte trailer, a 106-byte block gives 100 and a 4-byte block gives 0 rather than -2.
int32_t HandleDataSize(PA_Handle handle, int32_t trailer) {
  if (handle == nullptr) return 0;
  const int32_t size = PA_GetHandleSize(handle) - trailer;
  return size > 0 ? size : 0;
}

bool CopyFromHandleData(PA_Handle handle, int32_t trailer, void* buffer, int32_t capacity) {
  const int32_t size = HandleDataSize(handle, trailer);
  const int32_t count = AtMost(size, capacity);
  // With nothing to copy, the answer is true only if the data is empty: 10 bytes against a
  // capacity of 0 gives false.
  if (count <= 0 || buffer == nullptr) return size <= 0;
  const char* data = PA_LockHandle(handle);
  PA_MoveBlock(data, buffer, count);  // a null address copies nothing
  PA_UnlockHandle(handle);
  return data != nullptr && count == size;
}

bool ReplaceHandleData(PA_Handle handle, int32_t trailer, const void* bytes, int32_t count) {
  if (handle == nullptr) return count == 0;  // no handle is empty data already
  if (count < 0 || (count > 0 && bytes == nullptr)) return false;
  // Stays zero unless the old block holds a whole trailer.
  char kept[kPictureTrailer] = {0};
  if (trailer > static_cast<int32_t>(sizeof kept)) return false;
  const int32_t oldSize = PA_GetHandleSize(handle);
  // The trailer is saved before the resize, which could cut it off. Replacing 100 bytes by 40
  // takes it from offset 100 and puts it back at offset 40 of a 46-byte block.
  if (trailer > 0 && oldSize >= trailer) {
    const char* data = PA_LockHandle(handle);
    PA_MoveBlock(data == nullptr ? nullptr : data + (oldSize - trailer), kept, trailer);
    PA_UnlockHandle(handle);
  }
  if (PA_SetHandleSize(handle, count + trailer) == 0) return false;
  char* data = PA_LockHandle(handle);
  if (data != nullptr) {
    PA_MoveBlock(bytes, data, count);
    PA_MoveBlock(kept, data + count, trailer);
  }
  PA_UnlockHandle(handle);
  // A null address is a failure unless the new block is empty, when there was nothing to write.
  return data != nullptr || count + trailer == 0;
}
