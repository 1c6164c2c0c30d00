// Host arrays: the array head of a PA_Variable of kind 13 to 22 and its element block. Elements
// are numbered 0 to n; element 0 always exists. Accessors accept only 0 <= i <= n. They take the
// head by reference but never change it: they change elements in the host's block.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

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
