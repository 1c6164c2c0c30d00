// Host to buffer for variables and arrays: the variable's current value, row by row, in the C
// type that the binding declared.
#include <cstring>

#include "hostapi/arrays.h"
#include "hostapi/odbc.h"
#include "hostapi/variables.h"
#include "variant/handle_data.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"
#include "variant/slot_copy.h"
#include "variant/variant_var.h"

namespace {

// Fills the present rows of an array (element i + 1 goes to row i; element 0 is never sent). The
// rows after them are zeroed: they go as NULL and must not carry an earlier execution's bytes.
template <typename Fill>
void FillRows(void* buffer, int64_t present, int64_t rows, int64_t stride, Fill fill) {
  for (int64_t row = 0; row < present; ++row)
    fill(static_cast<int32_t>(row + 1), RowAt(buffer, row, stride));
  // With 10 rows and 7 elements, rows 0 to 6 are filled and 3 * stride bytes are cleared from row
  // 7 on. With no missing row, the address of row `present` would lie past the last row, so it is
  // not formed.
  if (rows > present)
    std::memset(RowAt(buffer, present, stride), 0, static_cast<size_t>((rows - present) * stride));
}

}  // namespace

// Reads the variable once, so all rows come from the same value. A row that does not fit changes
// the status but stops nothing: the rows after it are still filled.
int16_t VariantVar::UpdateBuffer(void* buffer, int64_t rowCount) const {
  if (buffer == nullptr) return kTransferRefused;  // nothing can be written
  const PA_Variable current = ReadCurrent();
  char* const start = static_cast<char*>(buffer);
  const int64_t rows = BufferRows(rowCount);
  const int64_t present = PresentRows(current, rows);
  const int64_t stride = RowStride();
  int16_t status = kTransferDone;
  // Moves the status in one direction only, so a later row that fits does not hide an earlier one
  // that was cut.
  const auto whole = [&status](bool sentWhole) {
    if (!sentWhole) status = kTransferDoesNotFit;
  };
  const auto fill = [&](auto element) { FillRows(buffer, present, rows, stride, element); };
  // The present elements of a real, integer, longint or date array, reached once; empty for any
  // other kind. Their reads make no host call.
  const ElementRun run(current, 1, static_cast<int32_t>(present));
  switch (kind) {
    case kindReal:
      WriteRow(start, PA_GetRealVariable(current));
      break;
    case kindText:
      // The callback answers two questions: with a null `to`, how long the text is; otherwise it
      // copies the text there. The length goes through CountOnce, so while the value is held
      // StrLenOf finds the same count without asking the host again.
      whole(CopyIntoSlot(start, kTextSlot, [&](char* to) {
        return to == nullptr ? CountOnce(0, [&] { return PA_GetTextVariable(current, nullptr); })
                             : PA_GetTextVariable(current, to);
      }));
      break;
    case kindDate: {
      DayMonthYear date{0, 0, 0};
      PA_GetDateVariable(current, &date.day, &date.month, &date.year);
      WriteDateRow(start, date);
      break;
    }
    case kindBoolean:
      WriteBitRow(start, PA_GetBooleanVariable(current));
      break;
    case kindLongint:
      WriteRow(start, PA_GetLongintVariable(current));
      break;
    case kindTime:
      if (!WriteTimeRow(start, PA_GetTimeVariable(current))) return kTransferDoesNotFit;
      break;
    case kindString:
      PA_GetStringVariable(current, start);
      break;
    case kindPicture:
      // The room is `elementSize`, fixed at binding, while the data is the variable's current
      // data. A picture that has grown since is therefore reported as not fitting.
      whole(CopyFromHandleData(PA_GetPictureHandleVariable(current, nullptr), kPictureTrailer, start,
                               elementSize));
      break;
    case kindBlob:
      whole(CopyFromHandleData(PA_GetBlobHandleVariable(current), kNoTrailer, start, elementSize));
      break;
    case kindArrayReal:
      fill([&](int32_t i, char* row) { WriteRow(row, run.GetReal(i)); });
      break;
    case kindArrayInteger:
      fill([&](int32_t i, char* row) { WriteRow(row, run.GetInteger(i)); });
      break;
    case kindArrayLongint:
      fill([&](int32_t i, char* row) { WriteRow(row, run.GetLongint(i)); });
      break;
    case kindArrayBoolean:
      // ElementRun does not serve boolean arrays, so each element takes a host call of its own.
      fill([&](int32_t i, char* row) { WriteBitRow(row, PA_GetBooleanInArray(current, i)); });
      break;
    case kindArrayDate:
      fill([&](int32_t i, char* row) {
        DayMonthYear date{0, 0, 0};
        run.GetDate(i, &date.day, &date.month, &date.year);
        WriteDateRow(row, date);
      });
      break;
    case kindArrayText:
      fill([&](int32_t i, char* row) {
        // Each element keeps its count under its own index, so a held transfer asks the host for
        // each length once.
        whole(CopyIntoSlot(row, kTextSlot, [&](char* to) {
          return to == nullptr ? CountOnce(i, [&] { return PA_GetTextInArray(current, i, nullptr); })
                               : PA_GetTextInArray(current, i, to);
        }));
      });
      break;
    case kindArrayString:
      fill([&](int32_t i, char* row) { PA_GetStringInArray(current, i, row); });
      break;
    default:
      // Not transferred (a picture array, an undefined or unmapped kind): the buffer keeps what
      // it holds.
      break;
  }
  return status;
}

// Arrays of fixed-size elements count too: a row past the array's end needs SQL_NULL_DATA, even
// though its present rows need no length.
bool VariantVar::HasStrLen() const {
  return IsRowArray() || kind == kindText || kind == kindString || kind == kindPicture || kind == kindBlob;
}

int32_t VariantVar::GetStrLen(int64_t row) const {
  return HasStrLen() ? StrLenOf(ReadCurrent(), row) : 0;
}

// Fills only the entries that are 0; any other value was put there before and stays. Reads the
// variable once for all rows, where GetStrLen reads it for each row asked.
void VariantVar::FillStrLens(SQLLEN* entries, int64_t rowCount) const {
  if (!HasStrLen()) return;  // every entry would stay 0
  const PA_Variable current = ReadCurrent();
  if (!IsRowArray()) {
    // These kinds hold a single value, so every entry still 0 gets the same length.
    for (int64_t row = 0; row < rowCount; ++row)
      if (entries[row] == 0) entries[row] = StrLenOf(current, row);
    return;
  }
  // The array's present elements counted once. Of an array of a fixed-size kind only the rows
  // past them have a word to take (NULL).
  const int64_t present = PresentRows(current, rowCount);
  const bool ownLength = kind == kindArrayText || kind == kindArrayString;
  // For a text array of 3 elements and 5 zero entries, entries 0 to 2 get their text lengths, and
  // 3 and 4 get SQL_NULL_DATA. For a longint array, entries 0 to 2 stay 0.
  for (int64_t row = 0; row < rowCount; ++row) {
    if (entries[row] != 0) continue;
    if (row >= present)
      entries[row] = SQL_NULL_DATA;
    else if (ownLength)
      entries[row] = StrLenOf(current, row);
  }
}

bool VariantVar::TerminatesRows() const { return kind == kindString || kind == kindArrayString; }

int32_t VariantVar::StrLenOf(const PA_Variable& current, int64_t row) const {
  // Asking for row + 1 rows tells whether this one exists: row 4 of a 3-element array gives 3
  // present rows, and 4 >= 3 makes it NULL.
  if (IsRowArray() && row >= PresentRows(current, row + 1)) return SQL_NULL_DATA;
  const int32_t element = static_cast<int32_t>(row + 1);
  switch (kind) {
    case kindText:
      return SlotCount(CountOnce(0, [&] { return PA_GetTextVariable(current, nullptr); }), kTextSlot);
    case kindArrayText:
      return SlotCount(CountOnce(element, [&] { return PA_GetTextInArray(current, element, nullptr); }),
                       kTextSlot);
    case kindString: {
      // The string is copied out to be measured. The zeros make it read as empty if the host
      // writes nothing.
      char scratch[kStringSlot] = {0};
      PA_GetStringVariable(current, scratch);
      return TerminatedLength(scratch, kStringSlot);
    }
    case kindArrayString: {
      if (row == 0) return SQL_NTS;
      char scratch[kStringSlot] = {0};
      PA_GetStringInArray(current, element, scratch);
      return TerminatedLength(scratch, kStringSlot);
    }
    case kindPicture:
      return SlotCount(PA_GetPictureVariable(current, nullptr, nullptr), elementSize);
    case kindBlob:
      return SlotCount(PA_GetBlobVariable(current, nullptr), elementSize);
    default:
      return 0;
  }
}

// Measures the value the variable holds now, not the one captured at binding, and transfers
// nothing.
int64_t VariantVar::PresentVariantLength() const {
  // An array that was empty at binding still counts as one row, so the product below is never 0
  // for that reason.
  const int64_t rows = elementCount > 0 ? elementCount : 1;
  switch (kind) {
    case kindText:
    case kindArrayText: {
      const PA_Variable current = ReadCurrent();
      int32_t longest = 0;
      if (kind == kindText) {
        longest = PA_GetTextVariable(current, nullptr);
      } else {
        // Rows without an element add no length here but are still counted in the product. The
        // host is asked directly, so the held counts are neither used nor filled.
        for (int64_t row = 0; row < PresentRows(current, rows); ++row) {
          const int32_t count = PA_GetTextInArray(current, static_cast<int32_t>(row + 1), nullptr);
          if (count > longest) longest = count;
        }
      }
      // Every row takes the width of the longest text, and at least kTextSlot: 3 rows whose
      // longest text is kTextSlot + 100 give 3 * (kTextSlot + 100). `rows` is 64-bit, so the
      // product is too.
      return rows * (longest > kTextSlot ? longest : kTextSlot);
    }
    case kindPicture:
    case kindBlob: {
      const PA_Variable current = ReadCurrent();
      const int32_t size = kind == kindPicture ? PA_GetPictureVariable(current, nullptr, nullptr)
                                               : PA_GetBlobVariable(current, nullptr);
      // Empty data still gives a length of 1.
      return size > 1 ? size : 1;
    }
    default:
      return GetVariantLength();
  }
}
