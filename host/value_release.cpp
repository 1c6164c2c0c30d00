#include "value_release.h"

#include <cstring>

namespace host {
namespace {

PA_Handle HandleOf(const PA_Variable& value) {
  switch (value.kind) {
    case kindText: return value.u.text.handle;
    case kindPicture:
    case kindBlob: return value.u.picture.handle;
    case kindPointer: return value.u.pointer;
    default: return IsArrayKind(value.kind) ? value.u.array.elements : nullptr;
  }
}

// Releases the handles that the elements of an array's block hold (not the block itself).
void ReleaseElements(HandleStore& handles, const PA_Variable& array) {
  PA_Handle block = array.u.array.elements;
  if (!handles.IsLive(block)) return;
  const int32_t size = handles.Size(block);
  char* bytes = *block;
  switch (array.kind) {
    case kindArrayText:
      for (int32_t at = 0; at + static_cast<int32_t>(sizeof(TextElement)) <= size;
           at += static_cast<int32_t>(sizeof(TextElement))) {
        TextElement element;
        std::memcpy(&element, bytes + at, sizeof element);
        handles.Dispose(element.handle);
      }
      break;
    case kindArrayPicture:
      for (int32_t at = 0; at + static_cast<int32_t>(sizeof(PA_Handle)) <= size;
           at += static_cast<int32_t>(sizeof(PA_Handle))) {
        PA_Handle element;
        std::memcpy(&element, bytes + at, sizeof element);
        handles.Dispose(element);
      }
      break;
    case kindArray2D:
      for (int32_t at = 0; at + static_cast<int32_t>(kArrayHeadSize) <= size;
           at += static_cast<int32_t>(kArrayHeadSize))
        ReleaseArrayHead(handles, *block + at);  // re-read *block: nothing here moves it
      break;
    default:
      break;
  }
}

}  // namespace

void ReleaseValue(HandleStore& handles, PA_Variable& value) {
  if (IsArrayKind(value.kind)) {
    ReleaseElements(handles, value);
    handles.Dispose(value.u.array.elements);
    value.u.array.elements = nullptr;
    value.u.array.count = 0;
    return;
  }
  handles.Dispose(HandleOf(value));
  switch (value.kind) {
    case kindText:
      value.u.text.handle = nullptr;
      value.u.text.length = 0;
      break;
    case kindPicture:
    case kindBlob: value.u.picture.handle = nullptr; break;
    case kindPointer: value.u.pointer = nullptr; break;
    default: break;
  }
}

void ReleaseArrayHead(HandleStore& handles, void* head) {
  PA_Variable row{};
  std::memcpy(&row, head, kArrayHeadSize);
  ReleaseValue(handles, row);
  std::memcpy(head, &row, kArrayHeadSize);
}

void ReleaseReplaced(HandleStore& handles, PA_Variable& previous, const PA_Variable& next) {
  PA_Handle old = HandleOf(previous);
  if (old == nullptr) return;
  const bool kept = previous.kind == next.kind && HandleOf(next) == old;
  if (!kept) ReleaseValue(handles, previous);
}

}  // namespace host
