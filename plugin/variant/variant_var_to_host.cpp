// Buffer to host for variables and arrays. The rows the driver left in the buffer are stored in
// the variable's current value, which is then written back whole. Arrays grow by the row count
// at every call, so repeated fetches collect the result set in the array.
#include <optional>

#include "hostapi/arrays.h"
#include "hostapi/odbc.h"
#include "hostapi/variables.h"
#include "variant/handle_data.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"
#include "variant/variant_var.h"

namespace {

// The fetched bytes of a picture or BLOB become its whole data, as many as the buffer held.
int16_t StoreFetchedData(PA_Handle handle, int32_t trailer, const char* row, SQLLEN entry,
                         int32_t capacity) {
  if (!ReplaceHandleData(handle, trailer, row, StoredDataCount(entry, capacity)))
    return kTransferRefused;
  return DataWasCut(entry, capacity) ? kTransferDoesNotFit : kTransferDone;
}

}  // namespace

int16_t VariantVar::Update(void* buffer, SQLLEN* lengths, int64_t rowCount) {
  if (buffer == nullptr) return kTransferRefused;
  const char* const start = static_cast<const char*>(buffer);
  const SQLLEN entry = EntryOf(lengths, 0);
  const char* const fixed = FixedRow(start, entry);
  PA_Variable fresh;
  PA_Variable& current = CurrentToChange(fresh);
  int16_t status = kTransferDone;
  switch (kind) {
    case kindReal:
      PA_SetRealVariable(&current, ReadRow<double>(fixed));
      break;
    case kindText:
      // A text the host could not make leaves the variable its old one, and says so.
      if (!PA_SetTextVariable(&current, start, StoredTextCount(start, entry, kTextSlot)))
        return kTransferRefused;
      break;
    case kindDate: {
      const DayMonthYear date = ReadDateRow(fixed);
      PA_SetDateVariable(&current, date.day, date.month, date.year);
      break;
    }
    case kindBoolean:
      PA_SetBooleanVariable(&current, ReadBitRow(fixed));
      break;
    case kindLongint:
      PA_SetLongintVariable(&current, ReadRow<int32_t>(fixed));
      break;
    case kindTime:
      PA_SetTimeVariable(&current, ReadTimeRow(fixed));
      break;
    case kindString:
      PA_SetStringVariable(&current, StringRow(start, entry, false).chars);
      break;
    case kindPicture:
      // The picture keeps its trailer; without a length array there is no fetched size to take.
      if (lengths != nullptr)
        status = StoreFetchedData(PA_GetPictureHandleVariable(current, nullptr), kPictureTrailer,
                                  start, entry, elementSize);
      break;
    case kindBlob:
      if (lengths != nullptr)
        status = StoreFetchedData(PA_GetBlobHandleVariable(current), kNoTrailer, start, entry,
                                  elementSize);
      break;
    default:
      // The arrays append; any other kind (a picture array included) is not transferred.
      if (!IsRowArray()) return kTransferRefused;
      // Rows lost or cut: what was stored still goes back, and the transfer fails.
      status = StoreAppended(current, buffer, lengths, rowCount);
      break;
  }
  WriteBack(current);
  return status;
}

int16_t VariantVar::StoreAppended(PA_Variable& current, const void* buffer, const SQLLEN* lengths,
                                  int64_t rowCount) const {
  const auto grown = [](bool all) { return all ? kTransferDone : kTransferRefused; };
  const int64_t stride = RowStride();
  auto rowOf = [&](int64_t row) { return RowAt(buffer, row, stride); };
  auto fixedOf = [&](int64_t row) { return FixedRow(rowOf(row), EntryOf(lengths, row)); };
  switch (kind) {
    case kindArrayReal:
      return grown(AppendRun(current, rowCount, [&](const ElementRun& run, int32_t index, int64_t row) {
        run.SetReal(index, ReadRow<double>(fixedOf(row)));
      }));
    case kindArrayInteger:
      return grown(AppendRun(current, rowCount, [&](const ElementRun& run, int32_t index, int64_t row) {
        run.SetInteger(index, ReadRow<int16_t>(fixedOf(row)));
      }));
    case kindArrayLongint:
      return grown(AppendRun(current, rowCount, [&](const ElementRun& run, int32_t index, int64_t row) {
        run.SetLongint(index, ReadRow<int32_t>(fixedOf(row)));
      }));
    case kindArrayBoolean:
      return grown(AppendRows(current, rowCount, [&](int32_t index, int64_t row) {
        PA_SetBooleanInArray(current, index, ReadBitRow(fixedOf(row)));
      }));
    case kindArrayDate:
      return grown(AppendRun(current, rowCount, [&](const ElementRun& run, int32_t index, int64_t row) {
        const DayMonthYear date = ReadDateRow(fixedOf(row));
        run.SetDate(index, date.day, date.month, date.year);
      }));
    case kindArrayText: {
      bool made = true;  // a text the host could not make is a row lost
      std::optional<TextArrayWriter> writer;  // made after the resize, which moves the block
      const bool all = AppendRows(current, rowCount, [&](int32_t index, int64_t row) {
        if (!writer) writer.emplace(current);
        const char* slot = rowOf(row);
        made = writer->Set(index, slot, StoredTextCount(slot, EntryOf(lengths, row), kTextSlot)) && made;
      });
      return grown(all && made);
    }
    case kindArrayString: {
      bool whole = true;  // an element shorter than the string holds it cut
      const bool all = AppendRows(current, rowCount, [&](int32_t index, int64_t row) {
        const StringRow string(rowOf(row), EntryOf(lengths, row), false);
        whole = PA_SetStringInArray(current, index, string.chars) && whole;
      });
      if (!all) return kTransferRefused;
      return whole ? kTransferDone : kTransferDoesNotFit;
    }
    default:
      return kTransferRefused;
  }
}
