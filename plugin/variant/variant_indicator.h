// The wrapper of a host indicator variable (a longint or a longint array) that mirrors a
// binding's length/indicator array. That array is what the driver reads and writes: one SQLLEN
// per row, wider than the host's 32-bit longint where SQLLEN is 64 bits. So this wrapper takes
// the length/indicator array itself as its buffer, with SQLLEN rows, and converts each entry
// between the two widths. A plain longint wrapper would write 4-byte rows into 8-byte entries.
//
// A binding builds it from the indicator's pointer record as it builds a VariantVar, and calls
// UpdateBuffer(indicators, rowCount) and Update(indicators, indicators, rowCount).
#pragma once

#include "variant/variant_var.h"

class VariantIndicator final : public VariantVar {
 public:
  using VariantVar::VariantVar;

  // Buffer to host: the `rowCount` entries of the SQLLEN array `buffer` become the longint (its
  // first entry) or are appended to the longint array; `lengths` is not used. Special words
  // survive, and lengths beyond 32 bits saturate. Refused for a variable of any other kind, and
  // for an array the host does not let grow.
  int16_t Update(void* buffer, SQLLEN* lengths, int64_t rowCount) override;
  // Host to buffer: the longint, or the array's present elements up to the row count,
  // sign-extended into the SQLLEN entries of `buffer`. Rows past them get 0.
  int16_t UpdateBuffer(void* buffer, int64_t rowCount) const override;
  // An indicator has no length of its own.
  int32_t GetStrLen(int64_t row) const override;
};
