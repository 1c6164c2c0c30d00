/*
 * Turns a host pointer into a decoded record, then that record into a field or variable wrapper;
 * decoding must succeed first, because the second step tests only the record's kind.
 */
#include "binding/value_source.h"

#include "binding/bind_base.h"
#include "errors/last_error.h"
#include "variant/variant_field.h"
#include "variant/variant_var.h"

bool DecodeValuePointer(PointerBlock* value, PointerStruct& record) {
  // TestVariable answers true on a fault and leaves its code and message in the record.
  if (!BindBase::TestVariable(value, record)) return true;
  RaisePluginError(record.errorCode, record.errorMessage);
  return false;
}

std::unique_ptr<VariantAbstract> MakeValueWrapper(const PointerStruct& record) {
  if (record.kind == PointerStruct::kField)
    return std::make_unique<VariantField>(record.target.field.table, record.target.field.field,
                                          static_cast<PA_FieldKind>(record.target.field.fieldKind));
  return std::make_unique<VariantVar>(record.target.name, record.value,
                                      static_cast<PA_VariableKind>(record.variableKind),
                                      static_cast<char>(record.scope));
}
