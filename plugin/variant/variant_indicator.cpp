#include "variant/variant_indicator.h"

#include "hostapi/arrays.h"
#include "hostapi/variables.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"

namespace {

constexpr long kEntryStride = sizeof(SQLLEN);

}  // namespace

int16_t VariantIndicator::Update(void* buffer, SQLLEN*, long rowCount) {
  if (buffer == nullptr) return kTransferRefused;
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
      return kTransferRefused;
  }
  WriteBack(current);
  return kTransferDone;
}

int16_t VariantIndicator::UpdateBuffer(void* buffer, long rowCount) const {
  if (buffer == nullptr) return kTransferRefused;  // nothing can be written
  auto store = [&](long row, int32_t longint) {
    WriteRow(RowAt(buffer, row, kEntryStride), static_cast<SQLLEN>(longint));
  };
  const PA_Variable current = ReadCurrent();
  switch (Kind()) {
    case kindLongint:
      store(0, PA_GetLongintVariable(current));
      break;
    case kindArrayLongint: {
      // A row that the array has no element for gets 0, so that the binding fills it from the
      // value as for a row without an indicator.
      const long rows = BufferRows(rowCount);
      const long present = PresentRows(current, rows);
      for (long row = 0; row < rows; ++row)
        store(row, row < present ? PA_GetLongintInArray(current, static_cast<int32_t>(row + 1)) : 0);
      break;
    }
    default:
      break;
  }
  return kTransferDone;
}

int32_t VariantIndicator::GetStrLen(long) const { return 0; }
