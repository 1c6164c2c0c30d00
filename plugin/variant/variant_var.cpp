/*
 * Maps a host variable or array to its ODBC types and reaches its value by name. The constructor
 * fixes row count and sizes from the record it is given. Later, ReadCurrent fetches the record by
 * host name and scope, and WriteBack stores a changed one under the same name. HoldCurrent and
 * ReleaseCurrent enclose a stretch in which one reading is reused. BufferRows and PresentRows
 * limit a transfer to the rows the buffer and the array really have.
 */
#include "variant/variant_var.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "hostapi/handles.h"
#include "hostapi/odbc.h"
#include "hostapi/pointers.h"
#include "hostapi/variables.h"
#include "variant/length_entry.h"
#include "variant/row_layout.h"

namespace {

// The scope byte of a pointer to an interprocess variable.
constexpr char kScopeInterprocess = 2;

// The ODBC side of every variable kind that a binding can carry. A picture array is typed as
// binary so a binding can be declared, but it has no size and no transfer.
const KindMapping& VarKindMapping(int32_t kind) {
  static const KindMapping kReal{8, 0, SQL_C_DOUBLE, SQL_DOUBLE};
  static const KindMapping kText{1, kTextSlot, SQL_C_CHAR, SQL_CHAR};
  static const KindMapping kDate{6, 0, SQL_C_TYPE_DATE, SQL_TYPE_DATE};
  static const KindMapping kBoolean{1, 0, SQL_C_BIT, SQL_BIT};
  static const KindMapping kLongint{4, 0, SQL_C_SLONG, SQL_INTEGER};
  static const KindMapping kBinary{1, kSizeOfValue, SQL_C_BINARY, SQL_BINARY};
  static const KindMapping kTime{6, 0, SQL_C_TYPE_TIME, SQL_TYPE_TIME};
  static const KindMapping kInteger{2, 0, SQL_C_SSHORT, SQL_SMALLINT};
  static const KindMapping kPictureArray{0, 0, SQL_C_BINARY, SQL_BINARY};
  static const KindMapping kString{1, kStringSlot, SQL_C_CHAR, SQL_CHAR};
  switch (kind) {
    case kindReal:
    case kindArrayReal:
      return kReal;
    case kindText:
    case kindArrayText:
      return kText;
    case kindDate:
    case kindArrayDate:
      return kDate;
    case kindBoolean:
    case kindArrayBoolean:
      return kBoolean;
    case kindLongint:
    case kindArrayLongint:
      return kLongint;
    case kindPicture:
    case kindBlob:
      return kBinary;
    case kindTime:
      return kTime;
    case kindArrayInteger:
      return kInteger;
    case kindArrayPicture:
      return kPictureArray;
    case kindString:
    case kindArrayString:
      return kString;
    default:
      return kUnmapped;
  }
}

}  // namespace

VariantVar::VariantVar(const char* variableName, PA_Variable variableValue,
                       PA_VariableKind variableKind, char variableScope)
    : scope(variableScope), value(variableValue), kind(variableKind), name{}, hostName{} {
  if (variableName != nullptr) std::strncpy(name, variableName, kNameCapacity);
  MakeHostName();
  // Counted on the record passed in, so resizing the array later does not move the layout. A count
  // of 0 or less becomes 0, which still sizes one row.
  const int32_t count = PA_GetArrayNbElements(value);
  elementCount = count > 0 ? count : 0;
  typeSize = LookUpTypeSize();
  elementSize = LookUpVarSize();
  // One count per row, a scalar having one row. The start value is -1 because 0 is the valid count
  // of an empty text.
  if (kind == kindText || kind == kindArrayText)
    heldCounts.assign(static_cast<std::size_t>(elementCount > 0 ? elementCount : 1), -1);
}

// Points the wrapper at another variable while kind, element count and sizes stay, so the new
// variable must suit the buffer already laid out. A carried record is dropped because it was
// handed over for the former target.
void VariantVar::Retarget(const uint8_t (&variableHostName)[kPointerNameBytes], char variableScope) {
  scope = variableScope;
  carried = nullptr;
  // Fixed-size copies of the whole name area, then the length.
  static_assert(sizeof hostName >= kPointerNameBytes && sizeof name >= kPointerNameBytes, "");
  std::memcpy(hostName, variableHostName, kPointerNameBytes);
  std::memcpy(name, variableHostName + 1, kPointerNameBytes - 1);
  // The first byte is the length: for 5, bytes 1 to 5 land in name[0] to name[4], and the NUL goes
  // to name[5], cutting off what the fixed-size copy brought along.
  name[variableHostName[0]] = '\0';
}

void VariantVar::MakeHostName() {
  // The pointer's bytes as they came from the host. Through the plug-in's characters, a host
  // character they lack would turn into '?' and reach another name.
  const std::size_t length = std::strlen(name);
  // Length byte first, then the characters without their NUL: "abc" is stored as 3, 'a', 'b', 'c'.
  hostName[0] = static_cast<uint8_t>(length);
  std::memcpy(hostName + 1, name, length);
}

const KindMapping& VariantVar::Mapping() const { return VarKindMapping(kind); }

int32_t VariantVar::LookUpTypeSize() const { return Mapping().typeSize; }

int32_t VariantVar::LookUpVarSize() const {
  return ElementSizeOf(Mapping(), [this] {
    return kind == kindPicture ? PA_GetPictureVariable(value, nullptr, nullptr)
                               : PA_GetBlobVariable(value, nullptr);
  });
}

int16_t VariantVar::MapToCType() const { return Mapping().cType; }

int16_t VariantVar::MapToSQLDataType() const { return Mapping().sqlType; }

void VariantVar::GetVarPointer(PointerBlock*& pointer) const {
  PA_SetPointerVariable(pointer, name, static_cast<uint8_t>(scope));
}

PA_Variable VariantVar::ReadCurrent() const {
  // A carried record takes precedence over a held one and serves a single call. The pointer is
  // cleared first, so the next call falls through to the held value or the host.
  if (carried != nullptr) {
    const PA_Variable* const record = carried;
    carried = nullptr;
    return *record;
  }
  if (holding) {
    if (!held) {
      heldValue = PA_GetVariableByHostName(hostName, scope == kScopeInterprocess);
      held = true;
    }
    return heldValue;
  }
  // Read straight into the caller's record: no copy of the 260 bytes on the way.
  return PA_GetVariableByHostName(hostName, scope == kScopeInterprocess);
}

PA_Variable& VariantVar::ReadCurrentInto(PA_Variable& fresh) const {
  // Read straight into `fresh`, as into a declared record.
  ::new (static_cast<void*>(&fresh)) PA_Variable(ReadCurrent());
  return fresh;
}

void VariantVar::HoldCurrent() const {
  // Nothing is read yet; the first ReadCurrent that finds no carried record fetches the value. The
  // counts are reset because they belong to an earlier value.
  holding = true;
  held = false;
  std::fill(heldCounts.begin(), heldCounts.end(), -1);
}

void VariantVar::ReleaseCurrent() const {
  holding = false;
  held = false;
}

// Stores the whole record, so callers change the one they got from ReadCurrent and pass it back.
// The held copy is not refreshed: reads within an open hold keep giving the earlier value.
void VariantVar::WriteBack(const PA_Variable& current) const {
  PA_SetVariableByHostName(hostName, scope == kScopeInterprocess, current, 0);
}

// Rows that the buffer was sized for, whatever the caller asks: with 10 elements at construction,
// a rowCount of 25 gives 10, and a scalar gives 1.
int64_t VariantVar::BufferRows(int64_t rowCount) const {
  const int64_t made = elementCount > 0 ? elementCount : 1;
  return rowCount < made ? rowCount : made;
}

// The array may have shrunk since binding: 10 rows against 4 present elements gives 4, so no
// element past the end is read.
int64_t VariantVar::PresentRows(const PA_Variable& current, int64_t rows) {
  const int64_t present = PA_GetArrayNbElements(current);
  if (present <= 0) return 0;
  return rows < present ? rows : present;
}

// Picture arrays are left out although they are arrays, since their rows have no size.
bool VariantVar::IsRowArray() const {
  switch (kind) {
    case kindArrayReal:
    case kindArrayInteger:
    case kindArrayLongint:
    case kindArrayDate:
    case kindArrayText:
    case kindArrayString:
    case kindArrayBoolean:
      return true;
    default:
      return false;
  }
}
