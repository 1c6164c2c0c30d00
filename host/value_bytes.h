// The bytes of a value record that its kind uses: what a host copies when it reads or writes a
// variable, rather than the whole record.
#pragma once

#include <cstddef>
#include <cstring>

#include "hostapi/records.h"

namespace host {

// Every field of a kind other than a string lies in an array's head.
static_assert(offsetof(PA_Variable, u.picture.handle) + kPointerSize <= kArrayHeadSize, "picture");
static_assert(offsetof(PA_Variable, u.array.value) + sizeof(int16_t) <= kArrayHeadSize, "array head");
static_assert(offsetof(PA_Variable, u.real) + sizeof(double) <= kArrayHeadSize, "real");

inline std::size_t ValueBytes(const PA_Variable& value) {
  switch (value.kind) {
    // Kind, carried byte, size, then the length-prefixed characters.
    case kindString: return offsetof(PA_Variable, u.string.chars) + 1u + value.u.string.chars[0];
    case kindReal:
    case kindText:
    case kindDate:
    case kindUndefined:
    case kindBoolean:
    case kindLongint:
    case kindPicture:
    case kindTime:
    case kindPointer:
    case kindBlob: return kArrayHeadSize;
    default: return IsArrayKind(value.kind) ? kArrayHeadSize : sizeof value;
  }
}

// `from`'s value into `to`: the bytes its kind uses (a head's in moves of a fixed size).
inline void CopyValue(PA_Variable& to, const PA_Variable& from) {
  const std::size_t bytes = ValueBytes(from);
  if (bytes == kArrayHeadSize)
    std::memcpy(&to, &from, kArrayHeadSize);
  else
    std::memcpy(&to, &from, bytes);
}

}  // namespace host
