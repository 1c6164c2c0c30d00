// Statement attributes: values passed by value, and targets the driver writes (or reads) long
// after the command has returned, whose bindings the statement keeps.

#include "binding/bind_var.h"
#include "commands/answer_into.h"
#include "commands/attribute_forms.h"
#include "commands/attribute_targets.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/statement.h"

void ODBC_SQLSetStmtAttr(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  PointerParameterCopy pointerCopy(block, 3);
  PointerBlock* pointer = pointerCopy.Get();
  const SQLHSTMT handle = statement->Handle();
  const GiveAddress give = [handle, attribute](SQLPOINTER address, SQLINTEGER length) {
    return SQLSetStmtAttr(handle, attribute, address, length);
  };
  const AttributeForm form = StatementAttributeForm(attribute);
  if (form.kind == AttributeForm::kTarget)
    return ReportResult(block, HoldTarget(*statement, attribute, pointer, give));
  if (form.kind != AttributeForm::kNumber) {
    RaisePluginError(kErrUnsupportedAttribute);
    return ReportResult(block, SQL_SUCCESS);
  }
  const bool resizes = IsRowSetSize(attribute) || attribute == SQL_ATTR_PARAMSET_SIZE;
  ValueFrom(block, 3, [&](BindBase& binding) -> SQLRETURN {
    SQLPOINTER value = nullptr;
    if (!NumberForDriver(binding, form.layout, value)) return SQL_SUCCESS;
    // The buffers are laid out column by column: a row-wise layout would make the driver write
    // each row at a stride they do not have.
    if (form.onlyZero && value != nullptr) {
      RaisePluginError(kErrUnsupportedAttribute);
      return SQL_SUCCESS;
    }
    SQLULEN previous = 1;
    if (resizes) SQLGetStmtAttr(handle, attribute, &previous, 0, nullptr);
    const SQLRETURN rc = give(value, ValueLength(binding));
    // Held status and operation arrays must hold the new number of rows. When one cannot, the
    // driver goes back to the size they hold.
    if (resizes && SQL_SUCCEEDED(rc) && !GrowAttributeTargets(*statement))
      SQLSetStmtAttr(handle, attribute, reinterpret_cast<SQLPOINTER>(previous), 0);
    return rc;
  });
}

void ODBC_SQLGetStmtAttr(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  const AttributeForm form = StatementAttributeForm(attribute);
  if (form.kind == AttributeForm::kRefused) {
    RaisePluginError(kErrUnsupportedAttribute);
    return ReportResult(block, SQL_SUCCESS);
  }
  AnswerInto(block, 3, AnswerFormOf(form), [&](void* buffer, SQLLEN room, int64_t& reported) {
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetStmtAttr(statement->Handle(), attribute, buffer,
                                        static_cast<SQLINTEGER>(room), &length);
    reported = length;
    return rc;
  });
}
