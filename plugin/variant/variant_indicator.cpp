#include "variant/variant_indicator.h"

#include "hostapi/arrays.h"
#include "hostapi/variables.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"

namespace {

constexpr long kEntryStride = sizeof(SQLLEN);

}  // namespace

int16_t VariantIndicator::Update(void* buffer, SQLLEN*, long rowCount) {
  if (buffer == nullptr) return 1;
  auto entry = [&](long row) { return NarrowEntry(ReadRow<SQLLEN>(RowAt(buffer, row, kEntryStride))); };
  PA_Variable current = ReadCurrent();
  switch (Kind()) {
    case kindLongint:
      PA_SetLongintVariable(&current, entry(0));
      break;
    case kindArrayLongint:
      AppendRows(current, rowCount,
                 [&](int32_t index, long row) { PA_SetLongintInArray(current, index, entry(row)); });
      break;
    default:
      return 1;
  }
  WriteBack(current);
  return 0;
}

int16_t VariantIndicator::UpdateBuffer(void* buffer, long rowCount) const {
  if (buffer == nullptr) return 1;  // nothing can be written
  auto store = [&](long row, int32_t longint) {
    WriteRow(RowAt(buffer, row, kEntryStride), static_cast<SQLLEN>(longint));
  };
  const PA_Variable current = ReadCurrent();
  switch (Kind()) {
    case kindLongint:
      store(0, PA_GetLongintVariable(current));
      break;
    case kindArrayLongint:
      for (long row = 0; row < BoundRows(rowCount); ++row)
        store(row, PA_GetLongintInArray(current, static_cast<int32_t>(row + 1)));
      break;
    default:
      break;
  }
  return 0;
}

int32_t VariantIndicator::GetStrLen(long) const { return 0; }
