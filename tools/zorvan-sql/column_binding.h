// How one result column is bound: the host array kind that receives it, chosen from the SQL type
// the driver describes, and how an element of that array reads as text.
#pragma once

#include <cstdint>
#include <string>

#include "emulated_host.h"
#include "hostapi/records.h"

namespace zorvan_sql {

// Small integers, which always fit a longint, doubles, and everything else as characters: values
// of a bounded rendering (numbers, dates and times) in a string array, character data in a text
// array. The driver converts what the kind's C type does not hold natively (decimals, dates and
// times), so those values print as the driver itself renders them as text: a date, time or
// timestamp through a typed structure would lose what the structure cannot hold (PostgreSQL's
// infinity, eras and zones; the invalid dates SQLite keeps).
int32_t ArrayKindFor(int32_t sqlType, int32_t columnSize);
// Binary data is not bound but read with ODBC_SQLGetData, as bytes, so that no driver renders it
// its own way.
bool IsBinaryType(int32_t sqlType);
// Dates, times and timestamps are read the same way, their bytes shown as they come: what the
// driver holds as the value's text. Its character rendering goes through a date structure in
// psqlODBC, which turns infinity into 0000-00-00 and drops a date's era and a timestamp's zone.
bool IsDateTimeType(int32_t sqlType);
// Dates and timestamps, the types whose values psqlODBC's structures can change.
bool IsDateOrTimestampType(int32_t sqlType);
// Whether the type's text rendering is bounded by its kind (numbers, dates, times): it always
// fits its element.
bool IsBoundedText(int32_t sqlType);
// Whether the SQL type is a number (aligned to the right).
bool IsNumericType(int32_t sqlType);
// The most characters an element of a character kind holds (its slot less the terminator); 0
// for the other kinds, whose values always fit.
int32_t CharactersHeld(int32_t arrayKind);
// Bytes of one row in the bound buffer of the kind.
int32_t RowBytes(int32_t arrayKind);

// Element `index` of a bound array as text.
std::string ElementText(const host::EmulatedHost& host, const PA_Variable& array, int32_t kind,
                        int32_t index);
// The shortest text that reads back as the same double.
std::string RealText(double value);

}  // namespace zorvan_sql
