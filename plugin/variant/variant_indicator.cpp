#include "variant/variant_indicator.h"

#include "hostapi/arrays.h"
#include "hostapi/variables.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"

namespace {

constexpr int64_t kEntryStride = sizeof(SQLLEN);

}  // namespace

int16_t VariantIndicator::Update(void* buffer, SQLLEN*, int64_t rowCount) {
  if (buffer == nullptr) return kTransferRefused;
  auto entry = [&](int64_t row) {
    return NarrowEntry(ReadRow<SQLLEN>(RowAt(buffer, row, kEntryStride)));
  };
  PA_Variable current = ReadCurrent();
  switch (Kind()) {
    case kindLongint:
      PA_SetLongintVariable(&current, entry(0));
      break;
    case kindArrayLongint:
      // An array the host does not let grow keeps its elements, and the value's rows must not go
      // on without their markers.
      if (!AppendRun(current, rowCount, [&](const ElementRun& run, int32_t index, int64_t row) {
            run.SetLongint(index, entry(row));
          }))
        return kTransferRefused;
      break;
    default:
      return kTransferRefused;
  }
  WriteBack(current);
  return kTransferDone;
}

int16_t VariantIndicator::UpdateBuffer(void* buffer, int64_t rowCount) const {
  if (buffer == nullptr) return kTransferRefused;  // nothing can be written
  auto store = [&](int64_t row, int32_t longint) {
    WriteRow(RowAt(buffer, row, kEntryStride), static_cast<SQLLEN>(longint));
  };
  const PA_Variable current = ReadCurrent();
  switch (Kind()) {
    case kindLongint:
      store(0, PA_GetLongintVariable(current));
      break;
    case kindArrayLongint: {
      // A row the array has no element for gets 0, so the binding fills it from the value as for
      // a row without an indicator.
      const int64_t rows = BufferRows(rowCount);
      const int64_t present = PresentRows(current, rows);
      const ElementRun run(current, 1, static_cast<int32_t>(present));
      for (int64_t row = 0; row < rows; ++row)
        store(row, row < present ? run.GetLongint(static_cast<int32_t>(row + 1)) : 0);
      break;
    }
    default:
      break;
  }
  return kTransferDone;
}

int32_t VariantIndicator::GetStrLen(int64_t) const { return 0; }
