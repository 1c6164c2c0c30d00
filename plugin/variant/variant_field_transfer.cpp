// Both directions for fields: a field binding has one row at the buffer start.
#include "hostapi/fields.h"
#include "hostapi/hostcall.h"
#include "hostapi/odbc.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"
#include "variant/slot_copy.h"
#include "variant/variant_field.h"

int16_t VariantField::UpdateBuffer(void* buffer, int64_t) const {
  if (buffer == nullptr) return kTransferRefused;  // nothing can be written
  char* const start = static_cast<char*>(buffer);
  bool whole = true;
  switch (kind) {
    case fieldString:
      PA_GetStringField(table, field, start);
      break;
    case fieldReal:
      WriteRow(start, PA_GetRealField(table, field));
      break;
    case fieldText:
      whole = CopyIntoSlot(start, kTextSlot, [&](char* to) { return PA_GetTextField(table, field, to); });
      break;
    case fieldPicture: {
      PA_PictureInfo dropped{};
      whole = CopyIntoSlot(start, elementSize, [&](char* to) {
        return PA_GetPictureField(table, field, to, to ? &dropped : nullptr);
      });
      break;
    }
    case fieldDate: {
      DayMonthYear date{0, 0, 0};
      PA_GetDateField(table, field, &date.day, &date.month, &date.year);
      WriteDateRow(start, date);
      break;
    }
    case fieldBoolean:
      WriteBitRow(start, PA_GetBooleanField(table, field));
      break;
    case fieldInteger:
      WriteRow(start, PA_GetIntegerField(table, field));
      break;
    case fieldLongint:
      WriteRow(start, PA_GetLongintField(table, field));
      break;
    case fieldTime: {
      const int32_t time = PA_GetTimeField(table, field);
      if (sErrorCode == 0 && !WriteTimeRow(start, time)) return kTransferDoesNotFit;
      break;
    }
    case fieldBlob:
      whole = CopyIntoSlot(start, elementSize, [&](char* to) { return PA_GetBlobField(table, field, to); });
      break;
    default:
      return kTransferRefused;
  }
  // What a failed read left in the buffer is not the field's value: it never reaches the driver.
  if (sErrorCode != 0) return kTransferRefused;
  return whole ? kTransferDone : kTransferDoesNotFit;
}

int16_t VariantField::Update(void* buffer, SQLLEN* lengths, int64_t) {
  if (buffer == nullptr) return kTransferRefused;
  const char* const start = static_cast<const char*>(buffer);
  const SQLLEN entry = EntryOf(lengths, 0);
  const char* const fixed = FixedRow(start, entry);
  switch (kind) {
    case fieldString:
      // The string is cut at the reported length, but only where that lies inside the slot. One
      // longer than the host's area is stored cut, and says so.
      if (!PA_SetStringField(table, field, StringRow(start, entry, lengths != nullptr).chars))
        return kTransferDoesNotFit;
      break;
    case fieldReal:
      PA_SetRealField(table, field, ReadRow<double>(fixed));
      break;
    case fieldText:
      // A text the host could not make leaves the field its old one, and says so.
      if (!PA_SetTextField(table, field, start, StoredTextCount(start, entry, kTextSlot)))
        return kTransferRefused;
      break;
    case fieldPicture:
    case fieldBlob:
      // The field takes exactly the fetched size, within what the buffer was bound for. A field
      // bound while empty has a buffer of no bytes, so every value it fetches is reported cut. A
      // value the host could not store leaves the old one, and says so.
      if (lengths == nullptr) break;
      if (kind == fieldPicture) {
        if (!PA_SetPictureField(table, field, start, StoredDataCount(entry, elementSize),
                                PA_PictureInfo{}))
          return kTransferRefused;
      } else if (!PA_SetBlobField(table, field, start, StoredDataCount(entry, elementSize))) {
        return kTransferRefused;
      }
      return DataWasCut(entry, elementSize) ? kTransferDoesNotFit : kTransferDone;
    case fieldDate: {
      const DayMonthYear date = ReadDateRow(fixed);
      PA_SetDateField(table, field, date.day, date.month, date.year);
      break;
    }
    case fieldBoolean:
      PA_SetBooleanField(table, field, ReadBitRow(fixed));
      break;
    case fieldInteger:
      PA_SetIntegerField(table, field, ReadRow<int16_t>(fixed));
      break;
    case fieldLongint:
      PA_SetLongintField(table, field, ReadRow<int32_t>(fixed));
      break;
    case fieldTime:
      PA_SetTimeField(table, field, ReadTimeRow(fixed));
      break;
    default:
      return kTransferRefused;
  }
  return kTransferDone;
}

int32_t VariantField::GetStrLen(int64_t) const {
  switch (kind) {
    case fieldString: {
      char scratch[kStringSlot] = {0};
      PA_GetStringField(table, field, scratch);
      return TerminatedLength(scratch, kStringSlot);
    }
    case fieldText:
      return SlotCount(PA_GetTextField(table, field, nullptr), kTextSlot);
    case fieldPicture:
      return SlotCount(PA_GetPictureField(table, field, nullptr, nullptr), elementSize);
    case fieldBlob:
      return SlotCount(PA_GetBlobField(table, field, nullptr), elementSize);
    default:
      return 0;
  }
}

bool VariantField::TerminatesRows() const { return kind == fieldString; }

int64_t VariantField::PresentVariantLength() const {
  int32_t present = 0;
  switch (kind) {
    case fieldText:
      present = PA_GetTextField(table, field, nullptr);
      return present > kTextSlot ? present : kTextSlot;
    case fieldPicture:
      present = PA_GetPictureField(table, field, nullptr, nullptr);
      break;
    case fieldBlob:
      present = PA_GetBlobField(table, field, nullptr);
      break;
    default:
      return GetVariantLength();
  }
  return present > 1 ? present : 1;
}
