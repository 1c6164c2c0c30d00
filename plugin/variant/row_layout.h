// How rows lie in a binding's data buffer: one after the other with a fixed stride (column-wise
// binding), each holding one value in the layout of its C type. Rows are read and written with
// memcpy, since a row's offset need not be a multiple of the value's alignment. Dates and times
// are 6 bytes apart, and a buffer handed in by a caller may start anywhere.
#pragma once

#include <cstdint>
#include <cstring>

#include "hostapi/odbc.h"
#include "hostapi/unaligned.h"

// Slot sizes of the character kinds: a text holds up to 16000 bytes (no terminator needed); a
// string holds up to 255 characters and its NUL.
constexpr int32_t kTextSlot = 16000;
constexpr int32_t kStringSlot = 256;

inline char* RowAt(void* buffer, int64_t row, int64_t stride) {
  return static_cast<char*>(buffer) + row * stride;
}
inline const char* RowAt(const void* buffer, int64_t row, int64_t stride) {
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

// The row a fixed-size value is read from: the row itself, or zeros for a NULL, whose bytes the
// driver leaves undefined. Zeros read as each kind's empty value: 0, 0.0, the empty date,
// 0 seconds, false.
inline const char* FixedRow(const char* row, SQLLEN entry) {
  static constexpr char kEmpty[sizeof(double)] = {0};
  static_assert(sizeof kEmpty >= sizeof(SQL_TIME_STRUCT) && sizeof kEmpty >= sizeof(SQL_DATE_STRUCT),
                "zeros for the widest fixed-size row");
  return entry == SQL_NULL_DATA ? kEmpty : row;
}

// A bit row: any non-zero byte is true, as the host's boolean arrays already store it.
inline uint8_t ReadBitRow(const char* row) { return ReadRow<uint8_t>(row) != 0 ? 1 : 0; }
// The same for a bit sent: SQL_C_BIT takes only 0 and 1.
inline void WriteBitRow(char* row, uint8_t value) { WriteRow(row, static_cast<uint8_t>(value != 0 ? 1 : 0)); }

// Dates and times as the host gives and takes them: day, month, year, and seconds.
struct DayMonthYear {
  int16_t day;
  int16_t month;
  int16_t year;
};
inline void WriteDateRow(char* row, const DayMonthYear& date) {
  SQL_DATE_STRUCT odbc{};
  odbc.year = date.year;
  odbc.month = static_cast<SQLUSMALLINT>(date.month);
  odbc.day = static_cast<SQLUSMALLINT>(date.day);
  WriteRow(row, odbc);
}
inline DayMonthYear ReadDateRow(const char* row) {
  const auto odbc = ReadRow<SQL_DATE_STRUCT>(row);
  return DayMonthYear{static_cast<int16_t>(odbc.day), static_cast<int16_t>(odbc.month), odbc.year};
}
// The seconds split into the time structure's hour, minute and second. A count outside one day
// has no time of day: false, and the row is not written. A negative count would split into
// members that the structure's unsigned fields turn into minute 65535.
bool WriteTimeRow(char* row, int32_t seconds);
// hour x 3600 + minute x 60 + second, the members read as signed 16-bit. The ODBC headers make
// them unsigned.
int32_t ReadTimeRow(const char* row);
