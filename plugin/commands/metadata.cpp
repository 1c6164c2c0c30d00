// Result metadata, diagnostics and descriptor commands: what a statement returns or expects, and
// the diagnostic records the driver manager keeps for any handle the plug-in knows by an ID.

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "binding/bind_base.h"
#include "binding/single_answer.h"
#include "binding/transfer_status.h"
#include "commands/answer_into.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/environment.h"
#include "registry/statement.h"

namespace {

int32_t Saturated(SQLULEN size) {
  return static_cast<int32_t>(std::min<SQLULEN>(size, INT32_MAX));
}

// The handle a diagnostic command reads, from its handle type and ID. Null, with 11003 raised,
// when there is none. IDs are taken whole (32 bits) for every handle type.
SQLHANDLE DiagnosticHandle(int32_t handleType, int32_t id) {
  Environment& environment = Environment::GetEnvironment();
  SQLHANDLE handle = SQL_NULL_HANDLE;
  switch (handleType) {
    case SQL_HANDLE_ENV:
      handle = environment.EnvHandle();
      break;
    case SQL_HANDLE_DBC:
      handle = environment.GetConnexionHandleByID(id);
      break;
    case SQL_HANDLE_STMT:
    case SQL_HANDLE_DESC:
      if (Statement* statement = environment.GetStmtByID(id))
        handle = handleType == SQL_HANDLE_STMT ? SQLHANDLE{statement->Handle()}
                                               : SQLHANDLE{statement->GetDescHandle()};
      break;
    default:
      break;
  }
  if (handle == SQL_NULL_HANDLE) RaisePluginError(kErrBadID);
  return handle;
}

// Diagnostic fields that the driver manager answers as numbers, and their layouts. Every other
// field, a driver's own included, is characters.
AnswerForm DiagnosticForm(SQLSMALLINT identifier) {
  switch (identifier) {
    case SQL_DIAG_RETURNCODE:
      return NumberAnswer(kOdbcSmallInt);
    case SQL_DIAG_NUMBER:
    case SQL_DIAG_NATIVE:
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
    case SQL_DIAG_COLUMN_NUMBER:
      return NumberAnswer(kOdbcInteger);
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT:
    case SQL_DIAG_ROW_NUMBER:
      return NumberAnswer(kOdbcLen);
    default:
      return kCharacterAnswer;
  }
}

}  // namespace

void ODBC_SQLDescribeCol(PluginBlock* block) {
  SQLUSMALLINT column = 0;
  const bool fits = OrdinalArgument(PA_GetLongParameter(block, 2), column);
  SQLCHAR name[256] = {0};
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT dataType = 0;
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLSMALLINT nullable = 0;
  SQLRETURN rc = SQL_SUCCESS;
  if (Statement* statement = fits ? ResolveStatement(PA_GetLongParameter(block, 1)) : nullptr)
    rc = SQLDescribeCol(statement->Handle(), column, name, sizeof name, &nameLength, &dataType,
                        &columnSize, &decimalDigits, &nullable);
  // Written whatever happened: an unknown ID leaves an empty name and zeros.
  PA_SetStringParameter(block, 3, Terminated(name));
  PA_SetLongParameter(block, 4, dataType);
  PA_SetLongParameter(block, 5, Saturated(columnSize));
  PA_SetLongParameter(block, 6, decimalDigits);
  PA_SetLongParameter(block, 7, nullable);
  ReportResult(block, rc);
}

void ODBC_SQLDescribeParam(PluginBlock* block) {
  SQLUSMALLINT number = 0;
  const bool fits = OrdinalArgument(PA_GetLongParameter(block, 2), number);
  SQLSMALLINT dataType = 0;
  SQLULEN parameterSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLSMALLINT nullable = 0;
  SQLRETURN rc = SQL_SUCCESS;
  if (Statement* statement = fits ? ResolveStatement(PA_GetLongParameter(block, 1)) : nullptr)
    rc = SQLDescribeParam(statement->Handle(), number, &dataType, &parameterSize, &decimalDigits,
                          &nullable);
  PA_SetLongParameter(block, 3, dataType);
  PA_SetLongParameter(block, 4, Saturated(parameterSize));
  PA_SetLongParameter(block, 5, decimalDigits);
  PA_SetLongParameter(block, 6, nullable);
  ReportResult(block, rc);
}

void ODBC_SQLColAttribute(PluginBlock* block) {
  SQLUSMALLINT column = 0;
  SQLUSMALLINT field = 0;
  if (!OrdinalArgument(PA_GetLongParameter(block, 2), column) ||
      !NumberArgument(PA_GetLongParameter(block, 3), field))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, 4).Get(), nullptr);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  // The numeric output has a place of its own. Some drivers write it for character attributes
  // too, and in the character buffer it would land on the characters. The variable's kind says
  // which of the two the program reads.
  SQLSMALLINT length = 0;
  SQLLEN number = 0;
  const SQLRETURN rc =
      SQLColAttribute(statement->Handle(), column, field, binding->GetBufferPointer(),
                      BufferLength16(AnswerRoom(*binding)), &length, &number);
  RaiseTransferFailure(ReadsANumber(*binding)
                           ? DeliverNumber(*binding, number, kOdbcLen)
                           : DeliverAnswer(*binding, length, kCharacterAnswer));
  ReportResult(block, rc);
}

void ODBC_SQLGetDiagRec(PluginBlock* block) {
  SQLSMALLINT handleType = 0;
  const int32_t id = PA_GetLongParameter(block, 2);
  SQLSMALLINT record = 0;
  const bool fit = NumberArgument(PA_GetLongParameter(block, 1), handleType) &&
                   OrdinalArgument(PA_GetLongParameter(block, 3), record);
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {0};
  SQLINTEGER nativeError = 0;
  SQLSMALLINT textLength = 0;
  OutputText message;
  SQLRETURN rc = SQL_SUCCESS;
  if (fit && message.Ok()) {
    if (SQLHANDLE handle = DiagnosticHandle(handleType, id))
      rc = SQLGetDiagRec(handleType, handle, record, state,
                         &nativeError, message.Chars(), kOutputTextSize, &textLength);
  }
  state[SQL_SQLSTATE_SIZE] = '\0';
  PA_SetLongParameter(block, 5, nativeError);
  PA_SetStringParameter(block, 4, reinterpret_cast<const char*>(state));
  // A message cut to the buffer comes with its whole length: only what the buffer holds goes.
  if (message.Ok())
    message.WriteTo(block, 6, textLength);
  else
    PA_SetTextParameter(block, 6, "", 0);
  ReportResult(block, rc);
}

void ODBC_SQLGetDiagField(PluginBlock* block) {
  SQLSMALLINT handleType = 0;
  SQLSMALLINT record = 0;
  SQLSMALLINT identifier = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 1), handleType) ||
      !OrdinalArgument(PA_GetLongParameter(block, 3), record) ||
      !NumberArgument(PA_GetLongParameter(block, 4), identifier))
    return ReportResult(block, SQL_SUCCESS);
  const SQLHANDLE handle = DiagnosticHandle(handleType, PA_GetLongParameter(block, 2));
  if (handle == SQL_NULL_HANDLE) return ReportResult(block, SQL_SUCCESS);
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, 5).Get(),
                            PointerParameterCopy(block, 6).Get());
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  const AnswerForm form = DiagnosticForm(identifier);
  if (!TakesAnswer(*binding, form)) return ReportResult(block, SQL_SUCCESS);
  SQLSMALLINT length = 0;
  if (form.characters) {
    const SQLRETURN rc =
        SQLGetDiagField(handleType, handle, record, identifier, binding->GetBufferPointer(),
                        BufferLength16(AnswerRoom(*binding)), &length);
    RaiseTransferFailure(DeliverAnswer(*binding, length, form));
    return ReportResult(block, rc);
  }
  // A number is answered in its own width (a 16-bit return code, a 64-bit row count) and stored
  // as the host's variable reads it. The indicator variable receives that width, the field's
  // length.
  SQLLEN answer = 0;
  const SQLRETURN rc = SQLGetDiagField(handleType, handle, record, identifier, &answer,
                                       sizeof answer, &length);
  binding->Indicators()[0] = form.layout.width;
  RaiseTransferFailure(ReadsANumber(*binding)
                           ? DeliverNumber(*binding, LoadOdbc(&answer, form.layout), form.layout)
                           : DeliverAnswer(*binding, length, form));
  ReportResult(block, rc);
}
