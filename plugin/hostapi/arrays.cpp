#include "hostapi/arrays.h"

#include <cstring>
#include <limits>

#include "hostapi/convert.h"
#include "hostapi/handles.h"
#include "hostapi/unaligned.h"
#include "hostapi/variables.h"

const uint8_t tabTrue[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
const uint8_t tabFalse[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

namespace {

constexpr int64_t kOtherElementSize = 42;
// A string array's block starts with its element size S, before element 0.
constexpr int64_t kStringSizePrefix = sizeof(int16_t);

// Bytes of one element in the block of an array of `kind`; strings and booleans are sized apart.
int64_t ElementSize(int32_t kind) {
  switch (kind) {
    case kindArray2D: return static_cast<int64_t>(kArrayHeadSize);
    case kindArrayReal: return sizeof(double);
    case kindArrayInteger: return sizeof(int16_t);
    case kindArrayLongint: return sizeof(int32_t);
    case kindArrayDate: return 3 * sizeof(int16_t);
    case kindArrayText: return sizeof(TextElement);
    case kindArrayPicture: return sizeof(PA_Handle);
    case kindArrayOther: return kOtherElementSize;
    default: return 0;
  }
}

int32_t StringSizeIn(const char* block) { return LoadUnaligned<int16_t>(block); }

// Offset of element `index` from the start of a block of `kind`; booleans are addressed by bit.
int64_t ElementOffset(int32_t kind, const char* block, int32_t index) {
  if (kind == kindArrayString) return kStringSizePrefix + int64_t{index} * StringSizeIn(block);
  if (kind == kindArrayBoolean) return 0;
  return int64_t{index} * ElementSize(kind);
}

// The address of element `index` when the array is of `kind`, has a block and holds that index;
// otherwise null. The block is not locked: the address holds only until the next host call that
// may move it.
char* ElementIn(const PA_Variable& array, int32_t kind, int32_t index) {
  if (array.kind != kind) return nullptr;
  const PA_Handle handle = array.u.array.elements;
  const int32_t count = array.u.array.count;
  if (handle == nullptr || index < 0 || index > count) return nullptr;
  char* block = *handle;
  return block + ElementOffset(kind, block, index);
}

// The block size of an array of `kind` holding `count` elements. It is wider than the host's
// sizes, so a count no block could hold shows instead of wrapping round.
int64_t BlockSize(int32_t kind, int32_t count, int32_t stringSize) {
  const int64_t elements = int64_t{count} + 1;
  if (kind == kindArrayString) return stringSize * elements + kStringSizePrefix;
  if (kind == kindArrayBoolean) return (int64_t{count} + 8) / 8;
  return ElementSize(kind) * elements;
}

// Releases what the elements `first` to `last` hold and leaves them empty, so that a block the
// host then refuses to shrink holds no handle released twice.
void ReleaseElements(const PA_Variable& array, int32_t first, int32_t last) {
  const int32_t kind = array.kind;
  if (kind != kindArray2D && kind != kindArrayText && kind != kindArrayPicture) return;
  const PA_Handle handle = array.u.array.elements;
  // Locked: releasing a handle may let the host move unlocked blocks.
  char* block = PA_LockHandle(handle);
  if (block != nullptr) {
    for (int32_t i = first; i <= last; ++i) {
      char* element = block + ElementOffset(kind, block, i);
      if (kind == kindArray2D) {
        PA_ClearVariable(element);  // the host releases the row's block and what it holds
      } else if (kind == kindArrayText) {
        const TextElement text = LoadUnaligned<TextElement>(element);
        if (text.handle != nullptr) PA_DisposeHandle(text.handle);
        StoreUnaligned(element, TextElement{0, nullptr});
      } else {
        const auto picture = LoadUnaligned<PA_Handle>(element);
        if (picture != nullptr) PA_DisposeHandle(picture);
        StoreUnaligned(element, PA_Handle{nullptr});
      }
    }
  }
  PA_UnlockHandle(handle);
}

// Empties the elements `first` to `last` of a grown block: its bytes from `oldSize` on are the
// host's leftovers. New rows of a two-dimensional array are fresh arrays of row 0's kind. False
// when the block could not be locked.
bool EmptyNewElements(const PA_Variable& array, int32_t first, int32_t last, int32_t oldSize,
                      int32_t newSize) {
  const int32_t kind = array.kind;
  const PA_Handle handle = array.u.array.elements;
  // A boolean array's new elements may lie in bits of its old last byte, which a shrink kept.
  if (oldSize >= newSize && kind != kindArrayBoolean) return true;
  PA_Variable row0{};
  int16_t rowStringSize = 0;
  if (kind == kindArray2D) {
    row0 = PA_GetArrayInArray(array, 0);
    rowStringSize = static_cast<int16_t>(PA_GetArrayStringSize(row0));
  }
  char* block = PA_LockHandle(handle);
  if (block != nullptr) {
    if (kind == kindArray2D) {
      for (int32_t i = first; i <= last; ++i) {
        const PA_Variable fresh = PA_CreateVariable(PA_GetVariableKind(row0), rowStringSize);
        std::memcpy(block + ElementOffset(kind, block, i), &fresh, kArrayHeadSize);
      }
    } else {
      if (oldSize < newSize) std::memset(block + oldSize, 0, static_cast<size_t>(newSize - oldSize));
      if (kind == kindArrayBoolean)
        for (int32_t i = first; i <= last && (i >> 3) < oldSize; ++i)
          SetBitInTable(reinterpret_cast<uint8_t*>(block), i, 0);
    }
  }
  PA_UnlockHandle(handle);
  return block != nullptr;
}

}  // namespace

uint8_t GetBitInTable(const uint8_t* block, int32_t index) {
  return (block[index >> 3] & tabTrue[index & 7]) != 0 ? 1 : 0;
}

void SetBitInTable(uint8_t* block, int32_t index, uint8_t value) {
  if (value != 0)
    block[index >> 3] = static_cast<uint8_t>(block[index >> 3] | tabTrue[index & 7]);
  else
    block[index >> 3] = static_cast<uint8_t>(block[index >> 3] & tabFalse[index & 7]);
}

int32_t PA_GetArrayNbElements(const PA_Variable& array) {
  return IsArrayKind(array.kind) ? array.u.array.count : -1;
}

int32_t PA_GetArrayStringSize(const PA_Variable& array) {
  const PA_Handle handle = array.u.array.elements;
  if (array.kind != kindArrayString || handle == nullptr) return 0;
  return StringSizeIn(*handle);
}

void PA_ResizeArray(PA_Variable* array, int32_t count) {
  if (array == nullptr || count < 0 || !IsArrayKind(array->kind)) return;
  const int32_t current = array->u.array.count;
  const PA_Handle handle = array->u.array.elements;
  if (count == current || handle == nullptr) return;
  const int64_t wanted = BlockSize(array->kind, count, PA_GetArrayStringSize(*array));
  // No host block is that large: the array stays as it is, as when the host refuses a size.
  if (wanted > std::numeric_limits<int32_t>::max()) return;
  const auto newSize = static_cast<int32_t>(wanted);

  if (count < current) ReleaseElements(*array, count + 1, current);
  const int32_t oldSize = PA_GetHandleSize(handle);
  // A refused size leaves the old block, which the old count still describes.
  if (PA_SetHandleSize(handle, newSize) == 0) return;
  if (count > current && !EmptyNewElements(*array, current + 1, count, oldSize, newSize)) {
    // New elements that could not be emptied must not be counted: give the block back its size.
    PA_SetHandleSize(handle, oldSize);
    return;
  }
  array->u.array.count = count;
}

PA_Variable PA_GetArrayInArray(const PA_Variable& array, int32_t index) {
  PA_Variable row{};
  const char* element = ElementIn(array, kindArray2D, index);
  if (element == nullptr)
    row.kind = kindUndefined;
  else
    std::memcpy(&row, element, kArrayHeadSize);
  return row;
}

int16_t PA_GetIntegerInArray(const PA_Variable& array, int32_t index) {
  const char* element = ElementIn(array, kindArrayInteger, index);
  return element != nullptr ? LoadUnaligned<int16_t>(element) : 0;
}

int32_t PA_GetLongintInArray(const PA_Variable& array, int32_t index) {
  const char* element = ElementIn(array, kindArrayLongint, index);
  return element != nullptr ? LoadUnaligned<int32_t>(element) : 0;
}

double PA_GetRealInArray(const PA_Variable& array, int32_t index) {
  const char* element = ElementIn(array, kindArrayReal, index);
  return element != nullptr ? LoadUnaligned<double>(element) : 0.0;
}

void PA_GetDateInArray(const PA_Variable& array, int32_t index, int16_t* day, int16_t* month,
                       int16_t* year) {
  const char* element = ElementIn(array, kindArrayDate, index);
  int16_t parts[3] = {0, 0, 0};
  if (element != nullptr) std::memcpy(parts, element, sizeof parts);
  if (day != nullptr) *day = parts[0];
  if (month != nullptr) *month = parts[1];
  if (year != nullptr) *year = parts[2];
}

void PA_GetStringInArray(const PA_Variable& array, int32_t index, char* buffer) {
  const char* element = ElementIn(array, kindArrayString, index);
  if (element == nullptr || buffer == nullptr) return;
  // Copied out first: the conversion is a host call, during which the unlocked block may move.
  uint8_t hostString[256] = {0};
  const int32_t size = PA_GetArrayStringSize(array);
  if (size <= 0) return;
  CopyHostStringInto(reinterpret_cast<const uint8_t*>(element), hostString,
                     size < 256 ? static_cast<size_t>(size) : sizeof hostString);
  ToUserString(hostString, buffer);
}

int32_t PA_GetTextInArray(const PA_Variable& array, int32_t index, char* buffer) {
  const char* element = ElementIn(array, kindArrayText, index);
  return element != nullptr ? ToUserText(LoadUnaligned<TextElement>(element).handle, buffer) : 0;
}

uint8_t PA_GetBooleanInArray(const PA_Variable& array, int32_t index) {
  const char* block = ElementIn(array, kindArrayBoolean, index);
  return block != nullptr ? GetBitInTable(reinterpret_cast<const uint8_t*>(block), index) : 0;
}

void PA_SetIntegerInArray(const PA_Variable& array, int32_t index, int16_t value) {
  if (char* element = ElementIn(array, kindArrayInteger, index)) StoreUnaligned(element, value);
}

void PA_SetLongintInArray(const PA_Variable& array, int32_t index, int32_t value) {
  if (char* element = ElementIn(array, kindArrayLongint, index)) StoreUnaligned(element, value);
}

void PA_SetRealInArray(const PA_Variable& array, int32_t index, double value) {
  if (char* element = ElementIn(array, kindArrayReal, index)) StoreUnaligned(element, value);
}

void PA_SetDateInArray(const PA_Variable& array, int32_t index, int16_t day, int16_t month,
                       int16_t year) {
  const int16_t parts[3] = {day, month, year};
  if (char* element = ElementIn(array, kindArrayDate, index))
    std::memcpy(element, parts, sizeof parts);
}

bool PA_SetStringInArray(const PA_Variable& array, int32_t index, const char* string) {
  if (ElementIn(array, kindArrayString, index) == nullptr || string == nullptr) return false;
  // Converted first: the host may move the unlocked block meanwhile, so the element's address is
  // taken after.
  uint8_t converted[256] = {0};
  FromUserString(string, converted);
  char* element = ElementIn(array, kindArrayString, index);
  // An element holds S bytes, its length byte included: a longer string is cut to S - 1
  // characters rather than run into the next element or past the block.
  const int32_t size = PA_GetArrayStringSize(array);
  if (element == nullptr || size <= 0) return false;
  return CopyHostStringInto(converted, reinterpret_cast<uint8_t*>(element),
                            static_cast<size_t>(size));
}

bool PA_SetTextInArray(const PA_Variable& array, int32_t index, const char* bytes, int32_t length) {
  if (ElementIn(array, kindArrayText, index) == nullptr || bytes == nullptr) return false;
  TextArrayWriter writer(array);
  return writer.Set(index, bytes, length);
}

ElementRun::ElementRun(const PA_Variable& array, int32_t first, int32_t last) {
  const int32_t kind = array.kind;
  if (kind != kindArrayInteger && kind != kindArrayLongint && kind != kindArrayReal &&
      kind != kindArrayDate)
    return;
  if (first > last || ElementIn(array, kind, last) == nullptr) return;
  start_ = ElementIn(array, kind, first);
  if (start_ == nullptr) return;
  kind_ = kind;
  first_ = first;
  last_ = last;
  size_ = ElementSize(kind);
}

TextArrayWriter::TextArrayWriter(const PA_Variable& array) : array_(array) {
  if (array.kind != kindArrayText || array.u.array.elements == nullptr) return;
  block_ = PA_LockHandle(array.u.array.elements);
  locked_ = true;
}

TextArrayWriter::~TextArrayWriter() {
  if (locked_) PA_UnlockHandle(array_.u.array.elements);
}

bool TextArrayWriter::Set(int32_t index, const char* bytes, int32_t length) {
  if (block_ == nullptr || bytes == nullptr || ElementIn(array_, kindArrayText, index) == nullptr)
    return false;
  const PA_Handle text = FromUserText(bytes, &length);
  // A text the host could not make leaves the element its old one.
  if (text == nullptr) return false;
  char* element = block_ + ElementOffset(kindArrayText, block_, index);
  const TextElement old = LoadUnaligned<TextElement>(element);
  if (old.handle != nullptr) PA_DisposeHandle(old.handle);
  StoreUnaligned(element, TextElement{static_cast<int16_t>(length), text});
  return true;
}

void PA_SetBooleanInArray(const PA_Variable& array, int32_t index, uint8_t value) {
  if (char* block = ElementIn(array, kindArrayBoolean, index))
    SetBitInTable(reinterpret_cast<uint8_t*>(block), index, value);
}
