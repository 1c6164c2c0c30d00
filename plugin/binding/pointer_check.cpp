// Decoding and checking the host pointers a binding is built from.
#include <cstring>

#include "binding/bind_base.h"
#include "hostapi/fields.h"
#include "hostapi/variables.h"
#include "errors/error_codes.h"

namespace {

// The message and its terminator only. strncpy would pad all 256 bytes at every pointer refused,
// and every ODBC_SQLGetData refuses its absent indicator.
bool Fail(PointerStruct& record, int32_t code) {
  record.errorCode = code;
  const char* message = PluginErrorMessage(code);
  const std::size_t length = strnlen(message, sizeof record.errorMessage - 1);
  std::memcpy(record.errorMessage, message, length);
  record.errorMessage[length] = '\0';
  return true;
}

}  // namespace

bool BindBase::TestVariable(PointerBlock* pointer, PointerStruct& record) {
  if (pointer == nullptr) {
    record.kind = PointerStruct::kUnusable;
    return Fail(record, kErrBadPointer);
  }
  const int32_t pointerKind = PA_GetPointerKind(pointer);
  if (pointerKind == kPointerField) {
    record.kind = PointerStruct::kField;
    PA_GetPointerTableField(pointer, &record.target.field.table, &record.target.field.field);
    PA_GetFieldProperties(record.target.field.table, record.target.field.field,
                          &record.target.field.fieldKind, nullptr, nullptr, nullptr);
    return false;
  }
  if (pointerKind != kPointerVariable) {
    record.kind = PointerStruct::kUnusable;
    return Fail(record, kErrBadPointer);
  }
  record.kind = PointerStruct::kVariable;
  // Scope and name first: the host call that reads the value may move a pointer that lies in a
  // host block.
  record.scope = PA_GetPointerScope(pointer);
  PA_GetPointerName(pointer, record.target.name, sizeof record.target.name);
  // A pointer to one element designates the whole array: the index is not kept.
  record.value = PA_GetPointerVariable(pointer, nullptr);
  record.variableKind = PA_GetVariableKind(record.value);
  if (record.variableKind == kindUndefined) {
    record.target.name[0] = '\0';
    return Fail(record, kErrUndeclaredVariable);
  }
  return false;
}

bool BindBase::TestIndicator(PointerBlock* pointer, PointerStruct& record) {
  // No usable pointer means no indicator; an undeclared variable is still a fault.
  if (TestVariable(pointer, record)) return record.kind != PointerStruct::kUnusable;
  if (record.kind == PointerStruct::kField) return Fail(record, kErrExpectingVariable);
  if (record.variableKind != kindLongint && record.variableKind != kindArrayLongint)
    return Fail(record, kErrIndicatorKind);
  return false;
}
