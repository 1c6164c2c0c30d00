#include "variant/handle_data.h"

#include "hostapi/handles.h"

namespace {

int32_t AtMost(int32_t count, int32_t limit) { return count < limit ? count : limit; }

}  // namespace

int32_t HandleDataSize(PA_Handle handle, int32_t trailer) {
  if (handle == nullptr) return 0;
  const int32_t size = PA_GetHandleSize(handle) - trailer;
  return size > 0 ? size : 0;
}

int32_t CopyFromHandleData(PA_Handle handle, int32_t trailer, void* buffer, int32_t capacity) {
  const int32_t count = AtMost(HandleDataSize(handle, trailer), capacity);
  if (count <= 0 || buffer == nullptr) return 0;
  const char* data = PA_LockHandle(handle);
  PA_MoveBlock(data, buffer, count);  // a null address copies nothing
  PA_UnlockHandle(handle);
  return data == nullptr ? 0 : count;
}

void CopyIntoHandleData(PA_Handle handle, int32_t trailer, const void* bytes, int32_t count) {
  const int32_t moved = AtMost(HandleDataSize(handle, trailer), count);
  if (moved <= 0 || bytes == nullptr) return;
  char* data = PA_LockHandle(handle);
  PA_MoveBlock(bytes, data, moved);
  PA_UnlockHandle(handle);
}
