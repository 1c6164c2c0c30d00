/*
 * Builds array blocks in the host's own byte layout and reads and writes their elements in place.
 * BlockSize and ElementSize do the layout arithmetic, NewArray turns it into a zeroed block behind
 * a handle, and the builders that take a list fill that block element by element. ElementAt finds
 * byte-addressed elements, while booleans are picked out of the block bit by bit. Copies of a
 * PA_Variable share one block, since the head carries only its handle.
 */
#include "arrays.h"

#include <stdexcept>

#include "charset.h"

namespace host {
namespace {

constexpr std::size_t kOtherElementSize = 42;

PA_Variable EmptyHead(int32_t kind, int32_t count, PA_Handle block) {
  PA_Variable array{};
  array.kind = static_cast<uint8_t>(kind);
  array.u.array.count = count;
  array.u.array.elements = block;
  array.u.array.value = 0;
  return array;
}

int16_t ElementSizeOfStrings(const PA_Variable& array) {
  int16_t size;
  std::memcpy(&size, *BlockOf(array), sizeof size);
  return size;
}

}  // namespace

std::size_t ElementSize(int32_t kind) {
  switch (kind) {
    case kindArray2D: return kArrayHeadSize;
    case kindArrayReal: return sizeof(double);
    case kindArrayInteger: return sizeof(int16_t);
    case kindArrayLongint: return sizeof(int32_t);
    case kindArrayDate: return sizeof(HostDate);
    case kindArrayText: return sizeof(TextElement);
    case kindArrayPicture: return sizeof(PA_Handle);
    case kindArrayOther: return kOtherElementSize;
    // Strings and booleans end here too, which is why BlockSize works them out before it asks for
    // a fixed size.
    default: throw std::invalid_argument("no fixed element size for this kind");
  }
}

std::size_t BlockSize(int32_t kind, int32_t count, int16_t stringSize) {
  const auto elements = static_cast<std::size_t>(count) + 1;
  if (kind == kindArrayString) return static_cast<std::size_t>(stringSize) * elements + 2;
  // Bits 0 to count are count + 1 bits, rounded up to whole bytes: count 7 gives 15 / 8 = 1 byte,
  // count 8 gives 16 / 8 = 2.
  if (kind == kindArrayBoolean) return (static_cast<std::size_t>(count) + 8) / 8;
  return ElementSize(kind) * elements;
}

PA_Variable NewArray(HandleStore& handles, int32_t kind, int32_t count, int16_t stringSize) {
  // The list builders pass their size minus one, so an empty list arrives as -1 and is refused
  // here.
  if (!IsArrayKind(kind) || count < 0) throw std::invalid_argument("not an array kind or count");
  const auto size = BlockSize(kind, count, stringSize);
  PA_Handle block = handles.New(static_cast<int32_t>(size));
  if (block == nullptr) throw std::runtime_error("the handle store refused an array block");
  // Empty elements of every kind are zero bytes.
  std::memset(*block, 0, size);
  // ElementAt multiplies by this value, so it has to be in the block before the first string
  // element is looked up.
  if (kind == kindArrayString) std::memcpy(*block, &stringSize, sizeof stringSize);
  return EmptyHead(kind, count, block);
}

PA_Variable NewArray2D(HandleStore& handles, int32_t rowKind, int32_t rows, int32_t columns,
                       int16_t stringSize) {
  PA_Variable array = NewArray(handles, kindArray2D, rows);
  for (int32_t row = 0; row <= rows; ++row) {
    PA_Variable fresh = NewArray(handles, rowKind, columns, stringSize);
    std::memcpy(ElementAt(array, row), &fresh, kArrayHeadSize);
  }
  return array;
}

char* ElementAt(const PA_Variable& array, int32_t index) {
  char* block = *BlockOf(array);
  const auto i = static_cast<std::size_t>(index);
  // String elements start after the two bytes of S: with S = 10, element 3 lies at 2 + 3 x 10 =
  // 32. A boolean array makes ElementSize throw, as a bit has no address.
  if (array.kind == kindArrayString)
    return block + 2 + i * static_cast<std::size_t>(ElementSizeOfStrings(array));
  return block + i * ElementSize(array.kind);
}

PA_Variable TextArray(EmulatedHost& host, std::initializer_list<std::string> elements) {
  PA_Variable array =
      NewArray(host.Handles(), kindArrayText, static_cast<int32_t>(elements.size()) - 1);
  int32_t index = 0;
  for (const std::string& utf8 : elements) {
    TextElement element{0, host.NewText(utf8)};
    // The length is that of the converted text in the handle, which can differ from the UTF-8 byte
    // count.
    element.length = static_cast<int16_t>(host.Handles().Size(element.handle));
    PutElement(array, index++, element);
  }
  return array;
}

std::string TextElementOf(const EmulatedHost& host, const PA_Variable& array, int32_t index) {
  return host.TextOf(ElementOf<TextElement>(array, index).handle);
}

PA_Variable StringArray(HandleStore& handles, int16_t stringSize,
                        std::initializer_list<std::string> elements) {
  PA_Variable array = NewArray(handles, kindArrayString,
                               static_cast<int32_t>(elements.size()) - 1, stringSize);
  int32_t index = 0;
  for (const std::string& utf8 : elements) PutStringElement(array, index++, utf8);
  return array;
}

void PutStringElement(const PA_Variable& array, int32_t index, const std::string& utf8) {
  std::string bytes = Utf8ToHost(utf8);
  // One of the S bytes holds the length, so S = 10 leaves room for 9 bytes of text.
  const auto room = static_cast<std::size_t>(ElementSizeOfStrings(array)) - 1;
  CutHostBytes(bytes, room);
  char* element = ElementAt(array, index);
  element[0] = static_cast<char>(bytes.size());
  // Bytes after the new text keep their old content; the length byte alone tells StringElementOf
  // where to stop.
  std::memcpy(element + 1, bytes.data(), bytes.size());
}

std::string StringElementOf(const PA_Variable& array, int32_t index) {
  const char* element = ElementAt(array, index);
  return HostToUtf8(std::string(element + 1, static_cast<unsigned char>(element[0])));
}

PA_Variable BooleanArray(HandleStore& handles, std::initializer_list<bool> elements) {
  PA_Variable array =
      NewArray(handles, kindArrayBoolean, static_cast<int32_t>(elements.size()) - 1);
  int32_t index = 0;
  for (bool value : elements) PutBooleanElement(array, index++, value);
  return array;
}

void PutBooleanElement(const PA_Variable& array, int32_t index, bool value) {
  char& byte = (*BlockOf(array))[index / 8];
  // Index 10 falls in byte 1, bit 2, so the mask is 4; the other seven bits of the byte keep their
  // values.
  const auto mask = static_cast<char>(1 << (index % 8));
  byte = static_cast<char>(value ? (byte | mask) : (byte & ~mask));
}

bool BooleanElementOf(const PA_Variable& array, int32_t index) {
  return (((*BlockOf(array))[index / 8] >> (index % 8)) & 1) != 0;
}

PA_Variable RowOf(const PA_Variable& array, int32_t index) {
  PA_Variable row{};
  // The copied head has the same block handle as the stored one, so elements put through the
  // returned row change the array itself.
  std::memcpy(&row, ElementAt(array, index), kArrayHeadSize);
  return row;
}

PA_Handle BlockOf(const PA_Variable& array) { return array.u.array.elements; }

int32_t BlockSizeOf(const HandleStore& handles, const PA_Variable& array) {
  return handles.Size(BlockOf(array));
}

}  // namespace host
