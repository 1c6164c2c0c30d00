// Host arrays: the array head of a PA_Variable of kind 13 to 22 and its element block. Elements
// are numbered 0 to n; element 0 always exists. Accessors accept only 0 <= i <= n. They take the
// head by reference but never change it: they change elements in the host's block.
#pragma once

#include <cstdint>

#include "hostapi/records.h"
#include "hostapi/unaligned.h"

// Masks that set and clear bit j of a boolean array's byte.
extern const uint8_t tabTrue[8];
extern const uint8_t tabFalse[8];
uint8_t GetBitInTable(const uint8_t* block, int32_t index);
void SetBitInTable(uint8_t* block, int32_t index, uint8_t value);

// n, or -1 when the value is not an array.
int32_t PA_GetArrayNbElements(const PA_Variable& array);
// Resizes the element block to hold `count` + 1 elements and stores `count` in the caller's head.
void PA_ResizeArray(PA_Variable* array, int32_t count);
// S for a string array with a block, else 0.
int32_t PA_GetArrayStringSize(const PA_Variable& array);
// Row i of a two-dimensional array, or a kindUndefined value.
PA_Variable PA_GetArrayInArray(const PA_Variable& array, int32_t index);

int16_t PA_GetIntegerInArray(const PA_Variable& array, int32_t index);
int32_t PA_GetLongintInArray(const PA_Variable& array, int32_t index);
double PA_GetRealInArray(const PA_Variable& array, int32_t index);
void PA_GetDateInArray(const PA_Variable& array, int32_t index, int16_t* day, int16_t* month,
                       int16_t* year);
void PA_GetStringInArray(const PA_Variable& array, int32_t index, char* buffer);
int32_t PA_GetTextInArray(const PA_Variable& array, int32_t index, char* buffer);
uint8_t PA_GetBooleanInArray(const PA_Variable& array, int32_t index);

void PA_SetIntegerInArray(const PA_Variable& array, int32_t index, int16_t value);
void PA_SetLongintInArray(const PA_Variable& array, int32_t index, int32_t value);
void PA_SetRealInArray(const PA_Variable& array, int32_t index, double value);
void PA_SetDateInArray(const PA_Variable& array, int32_t index, int16_t day, int16_t month,
                       int16_t year);
// False when the element does not hold the whole string: cut to the element's S - 1 characters,
// or not stored at all.
bool PA_SetStringInArray(const PA_Variable& array, int32_t index, const char* string);
// False when nothing was stored (no such element, no bytes, or a text the host could not make):
// the element keeps its old text.
bool PA_SetTextInArray(const PA_Variable& array, int32_t index, const char* bytes, int32_t length);
void PA_SetBooleanInArray(const PA_Variable& array, int32_t index, uint8_t value);

// The elements `first` to `last` of one real, integer, longint or date array, reached once for a
// run of reads or stores: the kind, the block and the bounds are checked here, and each access
// checks only its index and kind. An access outside the run, or of another kind, does nothing (a
// read gives 0), as the one-element accessors do. No host call may come between this and the
// accesses, since the host may move an unlocked block; none of them makes one.
class ElementRun {
 public:
  ElementRun(const PA_Variable& array, int32_t first, int32_t last);

  int16_t GetInteger(int32_t index) const { return Get<int16_t>(kindArrayInteger, index); }
  int32_t GetLongint(int32_t index) const { return Get<int32_t>(kindArrayLongint, index); }
  double GetReal(int32_t index) const { return Get<double>(kindArrayReal, index); }
  void GetDate(int32_t index, int16_t* day, int16_t* month, int16_t* year) const {
    const DateParts parts = Get<DateParts>(kindArrayDate, index);
    if (day != nullptr) *day = parts.day;
    if (month != nullptr) *month = parts.month;
    if (year != nullptr) *year = parts.year;
  }
  void SetInteger(int32_t index, int16_t value) const { Set(kindArrayInteger, index, value); }
  void SetLongint(int32_t index, int32_t value) const { Set(kindArrayLongint, index, value); }
  void SetReal(int32_t index, double value) const { Set(kindArrayReal, index, value); }
  void SetDate(int32_t index, int16_t day, int16_t month, int16_t year) const {
    Set(kindArrayDate, index, DateParts{day, month, year});
  }

 private:
  // A date element's bytes.
  struct DateParts {
    int16_t day, month, year;
  };
  static_assert(sizeof(DateParts) == 3 * sizeof(int16_t), "a date element is 6 bytes");

  char* At(int32_t kind, int32_t index) const {
    if (kind != kind_ || index < first_ || index > last_) return nullptr;
    return start_ + int64_t{index - first_} * size_;
  }
  template <typename T>
  T Get(int32_t kind, int32_t index) const {
    const char* element = At(kind, index);
    return element != nullptr ? LoadUnaligned<T>(element) : T{};
  }
  template <typename T>
  void Set(int32_t kind, int32_t index, const T& value) const {
    if (char* element = At(kind, index)) StoreUnaligned(element, value);
  }

  char* start_ = nullptr;  // element `first`, or null when the run reaches nothing
  int32_t kind_ = kindUndefined;
  int32_t first_ = 0;
  int32_t last_ = -1;
  int64_t size_ = 0;
};

// PA_SetTextInArray for many elements of one text array. Its block stays locked for the object's
// life, since making a text may let the host move unlocked blocks. An append of n rows thus costs
// one lock and one unlock, not n of each. The array must not be resized meanwhile.
class TextArrayWriter {
 public:
  explicit TextArrayWriter(const PA_Variable& array);
  ~TextArrayWriter();
  TextArrayWriter(const TextArrayWriter&) = delete;
  TextArrayWriter& operator=(const TextArrayWriter&) = delete;
  // As PA_SetTextInArray.
  bool Set(int32_t index, const char* bytes, int32_t length);

 private:
  const PA_Variable& array_;
  char* block_ = nullptr;
  bool locked_ = false;
};
