// Statement attributes: values passed by value, and targets the driver writes (or reads) long
// after the command has returned, whose bindings the statement keeps.

#include <cstring>

#include "binding/bind_base.h"
#include "binding/bind_var.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/statement.h"

namespace {

// Attributes whose value is the address of a buffer the driver keeps: the statement holds the
// binding until the attribute is set again or the statement goes. The bookmark the driver reads
// at later bookmark fetches is held the same way.
bool DriverKeepsTheAddress(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
    case SQL_ATTR_PARAM_OPERATION_PTR:
    case SQL_ATTR_PARAM_STATUS_PTR:
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
    case SQL_ATTR_ROW_OPERATION_PTR:
    case SQL_ATTR_ROW_STATUS_PTR:
    case SQL_ATTR_ROWS_FETCHED_PTR:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ODBC_SQLSetStmtAttr(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  std::unique_ptr<BindVar> binding =
      BindVar::NewBindVar(PA_GetPointerParameter(block, 3), nullptr, attribute);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  binding->UpdateBuffer();
  const auto length = static_cast<SQLINTEGER>(binding->Value().GetStrLen(0));
  if (!DriverKeepsTheAddress(attribute)) {
    int32_t number = 0;
    std::memcpy(&number, binding->GetBufferPointer(), sizeof number);
    return ReportResult(block, SQLSetStmtAttr(statement->Handle(), attribute,
                                              reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(number)),
                                              length));
  }
  void* target = binding->GetBufferPointer();
  // The earlier target stays alive until the driver has been given the new one.
  std::unique_ptr<BindVar> displaced = statement->AddStmtBind(std::move(binding));
  const SQLRETURN rc = SQLSetStmtAttr(statement->Handle(), attribute, target, length);
  if (!SQL_SUCCEEDED(rc)) {
    // The driver kept the earlier address (or none): that binding stays, the refused one goes.
    if (displaced)
      statement->AddStmtBind(std::move(displaced));
    else
      statement->RemoveStmtBind(attribute);
  }
  ReportResult(block, rc);
}

void ODBC_SQLGetStmtAttr(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  std::unique_ptr<BindBase> binding = BindBase::NewBindBase(PA_GetPointerParameter(block, 3), nullptr);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  // A character answer's length; a numeric answer leaves it 0.
  SQLINTEGER length = 0;
  const SQLRETURN rc =
      SQLGetStmtAttr(statement->Handle(), attribute, binding->GetBufferPointer(),
                     static_cast<SQLINTEGER>(binding->ElementSize()), &length);
  binding->Indicators()[0] = length;
  binding->UpdateVar();
  ReportResult(block, rc);
}
