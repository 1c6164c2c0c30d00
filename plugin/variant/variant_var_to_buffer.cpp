// Host to buffer for variables and arrays: the variable's current value, row by row, in the C
// type that the binding declared.
#include "hostapi/arrays.h"
#include "hostapi/odbc.h"
#include "hostapi/variables.h"
#include "variant/handle_data.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"
#include "variant/slot_copy.h"
#include "variant/variant_var.h"

namespace {

// Fills the bound rows of an array: element i + 1 goes to row i (element 0 is never sent).
template <typename Fill>
void FillRows(void* buffer, long rows, long stride, Fill fill) {
  for (long row = 0; row < rows; ++row) fill(static_cast<int32_t>(row + 1), RowAt(buffer, row, stride));
}

}  // namespace

int16_t VariantVar::UpdateBuffer(void* buffer, long rowCount) const {
  if (buffer == nullptr) return 1;  // nothing can be written
  const PA_Variable current = ReadCurrent();
  char* const start = static_cast<char*>(buffer);
  const long rows = BoundRows(rowCount);
  const long stride = RowStride();
  switch (kind) {
    case kindReal:
      WriteRow(start, PA_GetRealVariable(current));
      break;
    case kindText:
      CopyIntoSlot(start, kTextSlot, [&](char* to) { return PA_GetTextVariable(current, to); });
      break;
    case kindDate: {
      DayMonthYear date{0, 0, 0};
      PA_GetDateVariable(current, &date.day, &date.month, &date.year);
      WriteDateRow(start, date);
      break;
    }
    case kindBoolean:
      WriteRow(start, PA_GetBooleanVariable(current));
      break;
    case kindLongint:
      WriteRow(start, PA_GetLongintVariable(current));
      break;
    case kindTime:
      WriteTimeRow(start, PA_GetTimeVariable(current));
      break;
    case kindString:
      PA_GetStringVariable(current, start);
      break;
    case kindPicture:
      CopyFromHandleData(PA_GetPictureHandleVariable(current, nullptr), kPictureTrailer, start,
                         elementSize);
      break;
    case kindBlob:
      CopyFromHandleData(PA_GetBlobHandleVariable(current), kNoTrailer, start, elementSize);
      break;
    case kindArrayReal:
      FillRows(buffer, rows, stride,
               [&](int32_t i, char* row) { WriteRow(row, PA_GetRealInArray(current, i)); });
      break;
    case kindArrayInteger:
      FillRows(buffer, rows, stride,
               [&](int32_t i, char* row) { WriteRow(row, PA_GetIntegerInArray(current, i)); });
      break;
    case kindArrayLongint:
      FillRows(buffer, rows, stride,
               [&](int32_t i, char* row) { WriteRow(row, PA_GetLongintInArray(current, i)); });
      break;
    case kindArrayBoolean:
      FillRows(buffer, rows, stride,
               [&](int32_t i, char* row) { WriteRow(row, PA_GetBooleanInArray(current, i)); });
      break;
    case kindArrayDate:
      FillRows(buffer, rows, stride, [&](int32_t i, char* row) {
        DayMonthYear date{0, 0, 0};
        PA_GetDateInArray(current, i, &date.day, &date.month, &date.year);
        WriteDateRow(row, date);
      });
      break;
    case kindArrayText:
      FillRows(buffer, rows, stride, [&](int32_t i, char* row) {
        CopyIntoSlot(row, kTextSlot, [&](char* to) { return PA_GetTextInArray(current, i, to); });
      });
      break;
    case kindArrayString:
      FillRows(buffer, rows, stride,
               [&](int32_t i, char* row) { PA_GetStringInArray(current, i, row); });
      break;
    default:
      // Not transferred (a picture array, an undefined or unmapped kind): the buffer keeps what
      // it holds.
      break;
  }
  return 0;
}

int32_t VariantVar::GetStrLen(long row) const {
  const int32_t element = static_cast<int32_t>(row + 1);
  switch (kind) {
    case kindText:
      return SlotCount(PA_GetTextVariable(ReadCurrent(), nullptr), kTextSlot);
    case kindArrayText:
      return SlotCount(PA_GetTextInArray(ReadCurrent(), element, nullptr), kTextSlot);
    case kindString: {
      char scratch[kStringSlot] = {0};
      PA_GetStringVariable(ReadCurrent(), scratch);
      return TerminatedLength(scratch, kStringSlot);
    }
    case kindArrayString: {
      if (row == 0) return SQL_NTS;
      char scratch[kStringSlot] = {0};
      PA_GetStringInArray(ReadCurrent(), element, scratch);
      return TerminatedLength(scratch, kStringSlot);
    }
    case kindPicture:
      return SlotCount(PA_GetPictureVariable(ReadCurrent(), nullptr, nullptr), elementSize);
    case kindBlob:
      return SlotCount(PA_GetBlobVariable(ReadCurrent(), nullptr), elementSize);
    default:
      return 0;
  }
}
