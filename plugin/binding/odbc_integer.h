// Numbers between the host's numeric kinds (longint, integer, real, boolean) and ODBC integers of
// each width: the one conversion every setter, getter and held target uses, in both directions.
#pragma once

#include <cstdint>

#include "hostapi/odbc.h"

// How an ODBC integer is laid out: its width in bytes (2, 4 or 8) and its sign. A flag word
// (function flags, information masks) keeps its bits in a host integer of its width. A count or
// size is held to the host's range.
struct OdbcInteger {
  int32_t width = 8;
  bool isSigned = false;
  bool flags = false;
};
constexpr OdbcInteger kOdbcWord{2, false, false};
constexpr OdbcInteger kOdbcSmallInt{2, true, false};
constexpr OdbcInteger kOdbcUInteger{4, false, false};
constexpr OdbcInteger kOdbcInteger{4, true, false};
constexpr OdbcInteger kOdbcULen{static_cast<int32_t>(sizeof(SQLULEN)), false, false};
constexpr OdbcInteger kOdbcLen{static_cast<int32_t>(sizeof(SQLLEN)), true, false};
constexpr OdbcInteger kOdbcAddress{static_cast<int32_t>(sizeof(void*)), false, false};

// Whether `cType` lays out a numeric host kind.
bool IsHostNumberType(int16_t cType);

// The number of one host element of C type `cType` at `bytes`, when it is a whole number that
// `layout` can hold; false for a fraction, NaN, an infinity, a value beyond the width or below 0
// for an unsigned layout, or a C type that is no number.
bool HostToOdbc(int16_t cType, const void* bytes, OdbcInteger layout, int64_t& number);

// `number`, an ODBC integer of `layout`, written at `bytes` as one host element of C type
// `cType`. A longint or integer gets it held to its range, except that a flag word no wider keeps
// its bits. A real gets the nearest double, a boolean 1 or 0.
void OdbcToHost(int64_t number, OdbcInteger layout, int16_t cType, void* bytes);

// An integer of `layout` read from `bytes`; an unsigned 64-bit one beyond INT64_MAX reads as
// INT64_MAX.
int64_t LoadOdbc(const void* bytes, OdbcInteger layout);
// `number` stored at `bytes` in `layout`; the caller has checked that it fits.
void StoreOdbc(void* bytes, OdbcInteger layout, int64_t number);
bool FitsOdbc(int64_t number, OdbcInteger layout);
