// How rows lie in a binding's data buffer: one after the other with a fixed stride (column-wise
// binding), each holding one value in the layout of its C type. Rows are read and written with
// memcpy: a row's offset need not be a multiple of the value's alignment (dates and times are
// 6 bytes apart, and a buffer handed in by a caller may start anywhere).
#pragma once

#include <cstdint>
#include <cstring>

#include "hostapi/odbc.h"
#include "hostapi/unaligned.h"

// Slot sizes of the character kinds: a text holds up to 16000 bytes (no terminator needed), a
// string up to 255 characters and its NUL.
constexpr int32_t kTextSlot = 16000;
constexpr int32_t kStringSlot = 256;

inline char* RowAt(void* buffer, long row, long stride) {
  return static_cast<char*>(buffer) + row * stride;
}
inline const char* RowAt(const void* buffer, long row, long stride) {
  return static_cast<const char*>(buffer) + row * stride;
}

template <typename T>
T ReadRow(const char* row) {
  return LoadUnaligned<T>(row);
}

template <typename T>
void WriteRow(char* row, const T& value) {
  StoreUnaligned(row, value);
}

// Dates and times as the host gives and takes them: day, month, year, and seconds.
struct DayMonthYear {
  int16_t day;
  int16_t month;
  int16_t year;
};
void WriteDateRow(char* row, const DayMonthYear& date);
DayMonthYear ReadDateRow(const char* row);
// The seconds split into the time structure's hour, minute and second.
void WriteTimeRow(char* row, int32_t seconds);
// hour x 3600 + minute x 60 + second, the members read as signed 16-bit: the structure's members
// are unsigned in the ODBC headers, but a negative host time (SecToTime gives negative parts)
// must come back as it went.
int32_t ReadTimeRow(const char* row);
