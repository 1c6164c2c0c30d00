// Buffer to host for variables and arrays: the rows the driver left in the buffer are stored in
// the variable's current value, which is then written back whole. Arrays grow by the row count
// at every call, so repeated fetches collect the result set in the array.
#include <sqlext.h>

#include "hostapi/arrays.h"
#include "hostapi/variables.h"
#include "variant/handle_data.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"
#include "variant/variant_var.h"

int16_t VariantVar::Update(void* buffer, SQLLEN* lengths, long rowCount) {
  if (buffer == nullptr) return 1;
  const char* const start = static_cast<const char*>(buffer);
  PA_Variable current = ReadCurrent();
  switch (kind) {
    case kindReal:
      PA_SetRealVariable(&current, ReadRow<double>(start));
      break;
    case kindText:
      // A text the host could not make leaves the variable its old one, and says so.
      if (!PA_SetTextVariable(&current, start, StoredTextCount(start, EntryOf(lengths, 0), kTextSlot)))
        return 1;
      break;
    case kindDate: {
      const DayMonthYear date = ReadDateRow(start);
      PA_SetDateVariable(&current, date.day, date.month, date.year);
      break;
    }
    case kindBoolean:
      PA_SetBooleanVariable(&current, ReadRow<uint8_t>(start));
      break;
    case kindLongint:
      PA_SetLongintVariable(&current, ReadRow<int32_t>(start));
      break;
    case kindTime:
      PA_SetTimeVariable(&current, ReadTimeRow(start));
      break;
    case kindString:
      PA_SetStringVariable(&current, StringRow(start, EntryOf(lengths, 0), false).chars);
      break;
    case kindPicture:
      // The picture keeps its size and trailer: the fetched bytes overwrite the start of its
      // present data, never more than it holds.
      if (lengths != nullptr)
        CopyIntoHandleData(PA_GetPictureHandleVariable(current, nullptr), kPictureTrailer, start,
                           elementSize);
      break;
    case kindBlob:
      if (lengths != nullptr)
        CopyIntoHandleData(PA_GetBlobHandleVariable(current), kNoTrailer, start, elementSize);
      break;
    case kindArrayReal:
    case kindArrayInteger:
    case kindArrayLongint:
    case kindArrayDate:
    case kindArrayText:
    case kindArrayString:
    case kindArrayBoolean:
      if (!StoreAppended(current, buffer, lengths, rowCount)) {
        // Rows were lost: what was stored still goes back, and the transfer fails.
        WriteBack(current);
        return 1;
      }
      break;
    default:
      return 1;
  }
  WriteBack(current);
  return 0;
}

bool VariantVar::StoreAppended(PA_Variable& current, const void* buffer, const SQLLEN* lengths,
                               long rowCount) const {
  const long stride = RowStride();
  auto rowOf = [&](long row) { return RowAt(buffer, row, stride); };
  switch (kind) {
    case kindArrayReal:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        PA_SetRealInArray(current, index, ReadRow<double>(rowOf(row)));
      });
    case kindArrayInteger:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        PA_SetIntegerInArray(current, index, ReadRow<int16_t>(rowOf(row)));
      });
    case kindArrayLongint:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        PA_SetLongintInArray(current, index, ReadRow<int32_t>(rowOf(row)));
      });
    case kindArrayBoolean:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        PA_SetBooleanInArray(current, index, ReadRow<uint8_t>(rowOf(row)));
      });
    case kindArrayDate:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        const DayMonthYear date = ReadDateRow(rowOf(row));
        PA_SetDateInArray(current, index, date.day, date.month, date.year);
      });
    case kindArrayText: {
      bool made = true;  // a text the host could not make is a row lost
      const bool grown = AppendRows(current, rowCount, [&](int32_t index, long row) {
        const char* slot = rowOf(row);
        made = PA_SetTextInArray(current, index, slot,
                                 StoredTextCount(slot, EntryOf(lengths, row), kTextSlot)) && made;
      });
      return grown && made;
    }
    case kindArrayString:
      return AppendRows(current, rowCount, [&](int32_t index, long row) {
        PA_SetStringInArray(current, index, StringRow(rowOf(row), EntryOf(lengths, row), false).chars);
      });
    default:
      return false;
  }
}
