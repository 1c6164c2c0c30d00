/*
 * Describes a table field to the ODBC side and fixes its buffer layout at construction. The C
 * type, SQL type and sizes come from one mapping chosen by the field kind, so they cannot
 * disagree. Only pictures and BLOBs need the host to size them; other kinds use constants.
 */
#include "variant/variant_field.h"

#include "hostapi/fields.h"
#include "hostapi/odbc.h"
#include "hostapi/pointers.h"
#include "variant/row_layout.h"

namespace {

// The ODBC side of every field kind that a binding can carry.
const KindMapping& FieldKindMapping(int32_t kind) {
  static const KindMapping kString{1, kStringSlot, SQL_C_CHAR, SQL_CHAR};
  static const KindMapping kReal{8, 0, SQL_C_DOUBLE, SQL_DOUBLE};
  static const KindMapping kText{1, kTextSlot, SQL_C_CHAR, SQL_CHAR};
  static const KindMapping kBinary{1, kSizeOfValue, SQL_C_BINARY, SQL_BINARY};
  static const KindMapping kDate{6, 0, SQL_C_TYPE_DATE, SQL_TYPE_DATE};
  static const KindMapping kBoolean{1, 0, SQL_C_BIT, SQL_BIT};
  static const KindMapping kInteger{2, 0, SQL_C_SSHORT, SQL_SMALLINT};
  static const KindMapping kLongint{4, 0, SQL_C_SLONG, SQL_INTEGER};
  static const KindMapping kTime{6, 0, SQL_C_TYPE_TIME, SQL_TYPE_TIME};
  switch (kind) {
    case fieldString:
      return kString;
    case fieldReal:
      return kReal;
    case fieldText:
      return kText;
    case fieldPicture:
    case fieldBlob:
      return kBinary;
    case fieldDate:
      return kDate;
    case fieldBoolean:
      return kBoolean;
    case fieldInteger:
      return kInteger;
    case fieldLongint:
      return kLongint;
    case fieldTime:
      return kTime;
    default:
      // A type size of 0 makes GetVariantLength 0, so such a field asks for no buffer bytes.
      return kUnmapped;
  }
}

}  // namespace

VariantField::VariantField(short tableNumber, short fieldNumber, PA_FieldKind fieldKind)
    : table(tableNumber), field(fieldNumber), kind(fieldKind) {
  // A count of 0 marks a scalar and still sizes one row: a text field needs 1 x 16000 x 1 = 16000
  // bytes.
  elementCount = 0;
  typeSize = LookUpTypeSize();
  elementSize = LookUpVarSize();
}

const KindMapping& VariantField::Mapping() const { return FieldKindMapping(kind); }

int32_t VariantField::LookUpTypeSize() const { return Mapping().typeSize; }

int32_t VariantField::LookUpVarSize() const {
  // Runs only for kinds mapped to kSizeOfValue, so whatever is not a picture here is a BLOB. The
  // null destination asks for the byte count without copying.
  return ElementSizeOf(Mapping(), [this] {
    return kind == fieldPicture ? PA_GetPictureField(table, field, nullptr, nullptr)
                                : PA_GetBlobField(table, field, nullptr);
  });
}

int16_t VariantField::MapToCType() const { return Mapping().cType; }

int16_t VariantField::MapToSQLDataType() const { return Mapping().sqlType; }

void VariantField::GetVarPointer(PointerBlock*& pointer) const {
  PA_SetPointerField(pointer, table, field);
}
