/*
 * Turns the length entry stored beside a fetched value into a usable byte count. An entry may be a
 * real length, SQL_NULL_DATA, SQL_NO_TOTAL or a length larger than the buffer, so it is believed
 * only within bounds; otherwise text falls back to its terminator and binary data to the full
 * capacity.
 */
#include "variant/length_entry.h"

#include <cstring>
#include <limits>

#include "hostapi/odbc.h"
#include "variant/row_layout.h"

int32_t TerminatedLength(const char* slot, int32_t slotSize) {
  if (slotSize <= 0) return 0;
  const void* nul = std::memchr(slot, '\0', static_cast<size_t>(slotSize));
  return nul == nullptr ? slotSize : static_cast<int32_t>(static_cast<const char*>(nul) - slot);
}

// An entry of 25 for a 10-byte slot means the text was cut, so the terminator is looked for
// instead and, found at index 9, gives 9.
int32_t StoredTextCount(const char* slot, SQLLEN entry, int32_t slotSize) {
  if (entry == SQL_NULL_DATA) return 0;
  if (entry >= 0 && entry < slotSize) return static_cast<int32_t>(entry);
  return TerminatedLength(slot, slotSize);
}

int32_t StoredStringLength(const char* slot, SQLLEN entry, bool cutAtEntry) {
  if (entry == SQL_NULL_DATA) return 0;
  const int32_t terminated = TerminatedLength(slot, kStringSlot - 1);
  if (cutAtEntry && entry >= 0 && entry < terminated) return static_cast<int32_t>(entry);
  return terminated;
}

// Avoids a copy when the slot already ends at the right place; `chars` then points into the slot,
// which must outlive this use. A slot holding "abc" and padding with a cutting entry of 3 has no
// terminator at index 3, so it is copied.
StringRow::StringRow(const char* slot, SQLLEN entry, bool cutAtEntry) : chars(copy_) {
  static_assert(sizeof copy_ == kStringSlot, "a copy holds what a slot holds");
  const int32_t length = StoredStringLength(slot, entry, cutAtEntry);
  // At most 255 characters: the terminator's place lies inside the slot.
  if (slot[length] == '\0') {
    chars = slot;
    return;
  }
  std::memcpy(copy_, slot, static_cast<size_t>(length));
  copy_[length] = '\0';
}

int32_t StoredDataCount(SQLLEN entry, int32_t capacity) {
  if (capacity <= 0 || entry == SQL_NULL_DATA) return 0;
  if (entry >= 0 && entry < capacity) return static_cast<int32_t>(entry);
  return capacity;
}

// An entry equal to the capacity is not a cut, since everything fitted.
bool DataWasCut(SQLLEN entry, int32_t capacity) {
  return entry == SQL_NO_TOTAL || entry > capacity;
}

// Clamps because a plain cast could change the meaning: 4294967295 would become -1, which is
// SQL_NULL_DATA.
int32_t NarrowEntry(SQLLEN entry) {
  constexpr SQLLEN kLow = std::numeric_limits<int32_t>::min();
  constexpr SQLLEN kHigh = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(entry < kLow ? kLow : (entry > kHigh ? kHigh : entry));
}
