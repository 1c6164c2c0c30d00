// Statement lifecycle and execution commands: each resolves the host's statement ID to its record
// and wraps one ODBC function. The executions move bound values between the host and the buffers.

#include <climits>

#include "binding/transfer_status.h"
#include "commands/attribute_targets.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "registry/environment.h"
#include "registry/statement.h"

namespace {

// The parameters' values go into their buffers before the driver may read them. False, with the
// error raised, when the driver must not run: a parameter set larger than a bound array or a
// held status array, or a value that could not be sent as it stands.
bool SendParameters(Statement& statement) {
  if (!ReadyForRows(statement, RowUse::kParameters)) return false;
  const int16_t status = statement.Bindings().UpdateParamIn();
  RaiseTransferFailure(status);
  return status == kTransferDone;
}

// Commands that take nothing but the statement ID.
void OnStatement(PluginBlock* block, SQLRETURN(SQL_API* call)(SQLHSTMT)) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  ReportResult(block, call(statement->Handle()));
}

// Commands that count something into parameter 2, written whatever the driver answers.
template <typename Count, typename Call>
void CountInto(PluginBlock* block, Call call) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  Count count = 0;
  const SQLRETURN rc = call(statement->Handle(), &count);
  PA_SetLongParameter(block, 2, SaturatedLong(count));
  ReportResult(block, rc);
}

// ODBC_SQLPrepare and ODBC_SQLExecDirect: the text is read whole before the ID is resolved.
template <typename Run>
void WithSqlText(PluginBlock* block, Run run) {
  InputText text(block, 2);
  if (!text.Ok()) return ReportResult(block, SQL_SUCCESS);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  ReportResult(block, run(*statement, text.Chars(), static_cast<SQLINTEGER>(text.Length())));
}

}  // namespace

void ODBC_SQLAllocStmt(PluginBlock* block) {
  const int32_t connectionID = PA_GetLongParameter(block, 1);
  const SQLHDBC connection = ResolveConnection(connectionID);
  if (connection == SQL_NULL_HDBC) {
    PA_SetLongParameter(block, 2, 0);
    return ReportResult(block, SQL_SUCCESS);
  }
  SQLHSTMT handle = SQL_NULL_HSTMT;
  const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle);
  int32_t statementID = 0;
  if (handle != SQL_NULL_HSTMT && SQL_SUCCEEDED(rc)) {
    statementID = Environment::GetEnvironment().AddStmtHandle(handle, connectionID);
    if (statementID == 0) {
      // Without a record nothing could ever free the handle, and no ID is no success.
      SQLFreeHandle(SQL_HANDLE_STMT, handle);
      RaisePluginError(kErrMemory);
      PA_SetLongParameter(block, 2, 0);
      return ReportResult(block, SQL_SUCCESS);
    }
  }
  PA_SetLongParameter(block, 2, statementID);
  ReportResult(block, rc);
}

void ODBC_SQLPrepare(PluginBlock* block) {
  WithSqlText(block, [](Statement& statement, SQLCHAR* text, SQLINTEGER length) {
    return SQLPrepare(statement.Handle(), text, length);
  });
}

void ODBC_SQLExecute(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr || !SendParameters(*statement)) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLExecute(statement->Handle());
  // Whatever else the driver answered: output values and per-row statuses are the program's to see.
  if (!AwaitsData(*statement, rc)) {
    RaiseTransferFailure(statement->Bindings().UpdateParamOut());
    RaiseTransferFailure(statement->Bindings().UpdateStmtBindVar());
  }
  ReportResult(block, rc);
}

void ODBC_SQLExecDirect(PluginBlock* block) {
  WithSqlText(block, [](Statement& statement, SQLCHAR* text, SQLINTEGER length) -> SQLRETURN {
    if (!SendParameters(statement)) return SQL_SUCCESS;
    const SQLRETURN rc = SQLExecDirect(statement.Handle(), text, length);
    if (!AwaitsData(statement, rc)) {
      RaiseTransferFailure(statement.Bindings().UpdateStmtBindVar());
      RaiseTransferFailure(statement.Bindings().UpdateParamOut());
    }
    return rc;
  });
}

void ODBC_SQLSetCursorName(PluginBlock* block) {
  StringParameter name(block, 2);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  ReportResult(block, SQLSetCursorName(statement->Handle(), name.Chars(), SQL_NTS));
}

void ODBC_SQLGetCursorName(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  // 255 given to the driver, so at most 254 characters; the last byte stays a terminator.
  SQLCHAR name[256] = {0};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetCursorName(statement->Handle(), name, 255, &length);
  name[255] = '\0';
  PA_SetStringParameter(block, 2, reinterpret_cast<const char*>(name));
  ReportResult(block, rc);
}

void ODBC_SQLCancel(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLCancel(statement->Handle());
  // A cancelled exchange leaves nothing for the driver to ask.
  if (SQL_SUCCEEDED(rc)) statement->Bindings().Exchange().End();
  ReportResult(block, rc);
}

void ODBC_SQLCloseCursor(PluginBlock* block) { OnStatement(block, &SQLCloseCursor); }

void ODBC_SQLMoreResults(PluginBlock* block) { OnStatement(block, &SQLMoreResults); }

void ODBC_SQLFreeStmt(PluginBlock* block) {
  const int32_t statementID = PA_GetLongParameter(block, 1);
  SQLUSMALLINT option = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), option))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = ResolveStatement(statementID);
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLFreeStmt(statement->Handle(), option);
  if (SQL_SUCCEEDED(rc)) {
    switch (option) {
      case SQL_UNBIND:
        statement->Bindings().DropBindVar(false);
        break;
      case SQL_RESET_PARAMS:
        statement->Bindings().DropParam();
        break;
      case SQL_DROP:
        // The driver manager has freed the handle. The record goes with its bindings, so the
        // handle is never passed again and the ID answers 11003 from now on.
        Environment::GetEnvironment().DropStatement(statementID);
        break;
      default:
        break;
    }
  }
  ReportResult(block, rc);
}

void ODBC_SQLRowCount(PluginBlock* block) {
  CountInto<SQLLEN>(block, [](SQLHSTMT handle, SQLLEN* count) { return SQLRowCount(handle, count); });
}

void ODBC_SQLNumResultCols(PluginBlock* block) {
  CountInto<SQLSMALLINT>(block, [](SQLHSTMT handle, SQLSMALLINT* count) {
    return SQLNumResultCols(handle, count);
  });
}

void ODBC_SQLNumParams(PluginBlock* block) {
  CountInto<SQLSMALLINT>(block,
                         [](SQLHSTMT handle, SQLSMALLINT* count) { return SQLNumParams(handle, count); });
}
