// Statement attributes: values passed by value, and targets the driver writes (or reads) long
// after the command has returned, whose bindings the statement keeps.

#include "binding/bind_var.h"
#include "commands/answer_into.h"
#include "commands/attribute_targets.h"
#include "commands/command_support.h"
#include "commands/commands.h"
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
  if (IsConvertedAttribute(attribute))
    return ReportResult(block, HoldConvertedTarget(*statement, attribute, pointer, give));
  if (attribute == SQL_ATTR_FETCH_BOOKMARK_PTR) {
    // The driver reads the bookmark at later bookmark fetches: held like the other targets.
    std::unique_ptr<BindVar> binding = BindVar::NewBindVar(pointer, nullptr, attribute);
    if (!binding) return ReportResult(block, SQL_SUCCESS);
    binding->UpdateBuffer();
    return ReportResult(block, HoldBinding(*statement, std::move(binding), give));
  }
  const bool resizes = attribute == SQL_ATTR_ROW_ARRAY_SIZE || attribute == SQL_ATTR_PARAMSET_SIZE;
  SQLULEN previous = 1;
  if (resizes) SQLGetStmtAttr(handle, attribute, &previous, 0, nullptr);
  ValueFrom(block, 3, [&](BindBase& binding) {
    const SQLRETURN rc = give(LeadingInteger(binding), ValueLength(binding));
    // Held status and operation arrays must hold the new number of rows; when one cannot, the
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
  AnswerInto(block, 3, [&](void* buffer, SQLLEN bufferLength, int64_t& reported) {
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetStmtAttr(statement->Handle(), attribute, buffer,
                                        static_cast<SQLINTEGER>(bufferLength), &length);
    reported = length;
    return rc;
  });
}
