/*
 * Converts between a count of seconds within one day and an ODBC time row; only the writer checks
 * a range, the reader converts whatever members it finds.
 */
#include "variant/row_layout.h"

#include "variant/variant_abstract.h"

bool WriteTimeRow(char* row, int32_t seconds) {
  constexpr int32_t kSecondsPerDay = 86400;
  if (seconds < 0 || seconds >= kSecondsPerDay) return false;
  short hour = 0, minute = 0, second = 0;
  VariantAbstract::SecToTime(seconds, &hour, &minute, &second);
  SQL_TIME_STRUCT odbc{};
  odbc.hour = static_cast<SQLUSMALLINT>(hour);
  odbc.minute = static_cast<SQLUSMALLINT>(minute);
  odbc.second = static_cast<SQLUSMALLINT>(second);
  WriteRow(row, odbc);
  return true;
}

int32_t ReadTimeRow(const char* row) {
  const auto odbc = ReadRow<SQL_TIME_STRUCT>(row);
  // The products are computed as int, not 16-bit: 10:20:30 gives 36000 + 1200 + 30 = 37230.
  return static_cast<int16_t>(odbc.hour) * 3600 + static_cast<int16_t>(odbc.minute) * 60 +
         static_cast<int16_t>(odbc.second);
}
