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
  // The new value still holds the handle (an array resized in place, a text written back, or the
  // same block under another kind): releasing it would leave the variable dangling.
  if (HandleOf(next) == old) return;
  ReleaseValue(handles, previous);
}

void ClearValue(HandleStore& handles, void* address) {
  uint8_t kind = 0;
  std::memcpy(&kind, address, 1);
  if (IsArrayKind(kind)) {
    // Possibly a lone head (a row of a two-dimensional array): touch only its 8 + P bytes.
    ReleaseArrayHead(handles, address);
    return;
  }
  // Every field a scalar kind uses (a string's length byte included) lies in the first 8 + P
  // bytes: read and write no more, whatever the address holds.
  PA_Variable value{};
  std::memcpy(&value, address, kArrayHeadSize);
  ReleaseValue(handles, value);
  switch (kind) {
    case kindReal: value.u.real = 0.0; break;
    case kindDate: value.u.date = {0, 0, 0}; break;
    case kindBoolean:
    case kindLongint:
    case kindTime: value.u.longint = 0; break;
    case kindPicture:
    case kindBlob: value.u.picture.value = 0; break;
    case kindString: value.u.string.chars[0] = 0; break;
    default: break;
  }
  std::memcpy(address, &value, kArrayHeadSize);
}

}  // namespace host
