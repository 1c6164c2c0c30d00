// What a row's length/indicator entry means for the bytes that a buffer-to-host transfer stores.
// An entry is the driver's word (or the host indicator's). It may be SQL_NULL_DATA, SQL_NTS,
// SQL_NO_TOTAL, a data-at-execution value, or a length larger than the row's slot (the full
// length of a value the driver truncated). None of these may make the host read outside the row.
#pragma once

#include <cstdint>

#include "hostapi/odbc.h"
#include "variant/row_layout.h"

// The entry of `row`, or SQL_NTS when no length array was given.
inline SQLLEN EntryOf(const SQLLEN* lengths, int64_t row) {
  return lengths == nullptr ? SQL_NTS : lengths[row];
}

// Length of the NUL-terminated string in a slot, looked for inside the slot only.
int32_t TerminatedLength(const char* slot, int32_t slotSize);

// Characters of a text slot to store. A NULL is an empty text. A length that fits the slot is
// taken as it stands, so embedded NULs survive. Anything else (SQL_NTS, SQL_NO_TOTAL, a length of
// a truncated value) means the driver terminated what the slot holds.
int32_t StoredTextCount(const char* slot, SQLLEN entry, int32_t slotSize);

// Characters of a string slot to store. With `cutAtEntry` a length inside the slot cuts the
// string there (a field takes the reported length); otherwise the string ends at the driver's
// terminator. A NULL is an empty string. The result always leaves room for a NUL in the slot.
int32_t StoredStringLength(const char* slot, SQLLEN entry, bool cutAtEntry);

// A string slot's value as a NUL-terminated string of StoredStringLength characters: the slot
// itself where the driver's terminator ends it there, else a copy. The slot need not hold a
// terminator, and the buffer is not written to. A string array's element may be shorter still;
// the bridge cuts the string to fit it. `chars` holds while the object and the slot do.
class StringRow {
 public:
  StringRow(const char* slot, SQLLEN entry, bool cutAtEntry);
  StringRow(const StringRow&) = delete;
  StringRow& operator=(const StringRow&) = delete;
  const char* chars;

 private:
  char copy_[kStringSlot];
};

// Bytes of binary data to store from a slot of `capacity` bytes. A NULL is no data. An entry
// beyond the slot, SQL_NO_TOTAL or any other negative word means the driver filled the slot.
int32_t StoredDataCount(SQLLEN entry, int32_t capacity);
// Whether the driver had more binary data than a slot of `capacity` bytes held: a longer length,
// or SQL_NO_TOTAL (which a driver reports only for a value that it truncated).
bool DataWasCut(SQLLEN entry, int32_t capacity);

// A length/indicator entry for a 32-bit host longint. The special words (SQL_NULL_DATA, SQL_NTS,
// SQL_NO_TOTAL, data at execution) and every length up to 2^31 - 1 keep their value. Wider
// entries saturate, so a huge length stays a huge length and a data-at-execution word stays one.
int32_t NarrowEntry(SQLLEN entry);
