// Host arrays in the host's own element layout, made and read by the host's side for tests and
// tools. An array of count n holds elements 0 to n; element 0 always exists. The handle store owns
// every block; VariableStore::Set hands an array over to a variable, and ReleaseValue frees one
// that stays outside.
//
//   kind              element                                   block for n elements
//   two-dimensional   a row: the head of a one-dimensional array kArrayHeadSize x (n + 1)
//   real              double                                    8 x (n + 1)
//   integer           16-bit                                    2 x (n + 1)
//   longint           32-bit                                    4 x (n + 1)
//   date              HostDate                                  6 x (n + 1)
//   text              TextElement                               sizeof(TextElement) x (n + 1)
//   picture           a handle (picture bytes + 6-byte trailer) P x (n + 1)
//   other             42 bytes                                  42 x (n + 1)
//   string            S (16-bit), then elements of S bytes      S x (n + 1) + 2
//   boolean           bit i % 8 of byte i / 8                   (n + 8) / 8
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "emulated_host.h"
#include "hostapi/records.h"
#include "values.h"

namespace host {

static_assert(sizeof(HostDate) == 6, "a date element is three 16-bit values");

// Bytes of one element of a kind whose elements are fixed (not string, not boolean).
std::size_t ElementSize(int32_t kind);
// The block size the host gives an array of `kind` with `count` elements (S for strings).
std::size_t BlockSize(int32_t kind, int32_t count, int16_t stringSize = 0);

// A fresh array of `count` elements, all empty: numbers 0, dates 0/0/0, texts and pictures null
// handles, strings empty, booleans false. A two-dimensional array's rows are made with NewArray2D.
PA_Variable NewArray(HandleStore& handles, int32_t kind, int32_t count, int16_t stringSize = 0);
// `rows` rows, each a fresh array of `rowKind` with `columns` elements.
PA_Variable NewArray2D(HandleStore& handles, int32_t rowKind, int32_t rows, int32_t columns,
                       int16_t stringSize = 0);

// The address of element `index` of a fixed-size or string array (no bounds check: the host's
// own access, for tests that look at the block directly).
char* ElementAt(const PA_Variable& array, int32_t index);

// Fixed-size elements read and written as they lie in the block: int16_t, int32_t, double,
// HostDate, TextElement, PA_Handle (pictures).
template <typename T>
void PutElement(const PA_Variable& array, int32_t index, const T& value) {
  std::memcpy(ElementAt(array, index), &value, sizeof value);
}
template <typename T>
T ElementOf(const PA_Variable& array, int32_t index) {
  T value;
  std::memcpy(&value, ElementAt(array, index), sizeof value);
  return value;
}
// An array of `kind` whose elements 0 to n are `elements`, in order.
template <typename T>
PA_Variable ArrayOf(HandleStore& handles, int32_t kind, std::initializer_list<T> elements) {
  PA_Variable array = NewArray(handles, kind, static_cast<int32_t>(elements.size()) - 1);
  int32_t index = 0;
  for (const T& element : elements) PutElement(array, index++, element);
  return array;
}

// Texts (UTF-8 here, Mac Roman in the host): each element gets a handle of its own.
PA_Variable TextArray(EmulatedHost& host, std::initializer_list<std::string> elements);
std::string TextElementOf(const EmulatedHost& host, const PA_Variable& array, int32_t index);
// Strings of element size S (UTF-8 here, Mac Roman in the host).
PA_Variable StringArray(HandleStore& handles, int16_t stringSize,
                        std::initializer_list<std::string> elements);
void PutStringElement(const PA_Variable& array, int32_t index, const std::string& utf8);
std::string StringElementOf(const PA_Variable& array, int32_t index);
PA_Variable BooleanArray(HandleStore& handles, std::initializer_list<bool> elements);
void PutBooleanElement(const PA_Variable& array, int32_t index, bool value);
bool BooleanElementOf(const PA_Variable& array, int32_t index);
// Row `index` of a two-dimensional array, as a PA_Variable whose head is the row's.
PA_Variable RowOf(const PA_Variable& array, int32_t index);

// The element block's handle and its current size.
PA_Handle BlockOf(const PA_Variable& array);
int32_t BlockSizeOf(const HandleStore& handles, const PA_Variable& array);

}  // namespace host
