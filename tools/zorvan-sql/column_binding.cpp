#include "column_binding.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "arrays.h"

namespace zorvan_sql {
namespace {

// The longest character value a string element holds: its 256-byte slot less the terminator.
constexpr int32_t kStringChars = 255;

// The characters a value of the type takes at most when the driver renders it as text, for the
// types whose rendering is bounded by their kind; 0 for character and binary data, whose declared
// size a driver need not keep to (SQLite's varchar(5) holds any length).
int32_t CharactersOf(int32_t sqlType, int32_t columnSize) {
  switch (sqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return columnSize + 2;  // sign and point
    case SQL_INTEGER:
    case SQL_BIGINT:
      return 20;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      // Room for an era or a word: "0044-03-15 BC", "infinity".
      return std::max(columnSize, 16);
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      // Room for a zone and an era: "2024-01-01 12:00:00.123456+05:30 BC".
      return std::max(columnSize, 40);
    case SQL_GUID:
      return columnSize;
    default:
      return 0;
  }
}

}  // namespace

int32_t ArrayKindFor(int32_t sqlType, int32_t columnSize) {
  switch (sqlType) {
    // Not SQL_INTEGER: a driver may call a 64-bit integer one (SQLite does), and its conversion
    // to a longint cuts the value without a word.
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_BIT:
      return kindArrayLongint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return kindArrayReal;
    default: {
      const int32_t characters = CharactersOf(sqlType, columnSize);
      return characters > 0 && characters <= kStringChars ? kindArrayString : kindArrayText;
    }
  }
}

bool IsBinaryType(int32_t sqlType) {
  return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}


bool IsDateTimeType(int32_t sqlType) {
  switch (sqlType) {
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

bool IsDateOrTimestampType(int32_t sqlType) {
  return IsDateTimeType(sqlType) && sqlType != SQL_TYPE_TIME && sqlType != SQL_TIME;
}

bool IsBoundedText(int32_t sqlType) { return CharactersOf(sqlType, 1) > 0; }

bool IsNumericType(int32_t sqlType) {
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return true;
    default:
      return false;
  }
}

int32_t CharactersHeld(int32_t arrayKind) {
  switch (arrayKind) {
    case kindArrayString: return kStringChars;
    case kindArrayText: return 15999;
    default: return 0;
  }
}

int32_t RowBytes(int32_t arrayKind) {
  switch (arrayKind) {
    case kindArrayLongint: return 4;
    case kindArrayReal: return 8;
    case kindArrayDate: return 6;
    case kindArrayString: return 256;
    default: return 16000;
  }
}

std::string RealText(double value) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

std::string ElementText(const host::EmulatedHost& host, const PA_Variable& array, int32_t kind,
                        int32_t index) {
  switch (kind) {
    case kindArrayLongint:
      return std::to_string(host::ElementOf<int32_t>(array, index));
    case kindArrayReal:
      return RealText(host::ElementOf<double>(array, index));
    case kindArrayDate: {
      const auto date = host::ElementOf<host::HostDate>(array, index);
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
      return text;
    }
    case kindArrayString:
      return host::StringElementOf(array, index);
    default:
      return host::TextElementOf(host, array, index);
  }
}

}  // namespace zorvan_sql
