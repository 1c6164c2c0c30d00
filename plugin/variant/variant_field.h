// The wrapper of a field of a host table, designated by table and field number. The host decides
// which record of the table the field accessors reach. A field binding is always scalar, one row,
// so the row count and row number arguments are not looked at.
#pragma once

#include "hostapi/records.h"
#include "variant/variant_abstract.h"

class VariantField : public VariantAbstract {
 public:
  // The picture or BLOB size is the field's at this moment and is never refreshed.
  VariantField(short table, short field, PA_FieldKind kind);

  int16_t Update(void* buffer, SQLLEN* lengths, int64_t rowCount) override;
  int16_t UpdateBuffer(void* buffer, int64_t rowCount) const override;
  int32_t GetStrLen(int64_t row) const override;
  bool TerminatesRows() const override;
  int64_t PresentVariantLength() const override;
  int16_t MapToCType() const override;
  int16_t MapToSQLDataType() const override;
  void GetVarPointer(PointerBlock*& pointer) const override;

 private:
  int32_t LookUpTypeSize() const;
  int32_t LookUpVarSize() const;
  const KindMapping& Mapping() const;

  short table;
  short field;
  PA_FieldKind kind;
};
