// Connection and environment commands: each wraps one ODBC function, with the host's connection
// IDs in place of handles and the host's strings and texts in buffers of the command's own.
#include <algorithm>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "registry/environment.h"

namespace {

SQLHENV EnvHandle() { return Environment::GetEnvironment().EnvHandle(); }

// Driver-manager environment attributes whose value is read as an address. A host longint is no
// address, so handing one on would let the driver manager read or write wherever it points.
bool TakesAnAddress(SQLINTEGER attribute) {
#ifdef SQL_ATTR_UNIXODBC_ENVATTR
  if (attribute == SQL_ATTR_UNIXODBC_ENVATTR) return true;
#endif
  (void)attribute;
  return false;
}

// SQLDataSources and SQLDrivers have one shape: a direction in, two texts out. The lengths start
// at 0, so a call that writes none (SQL_NO_DATA, an error) hands over two empty texts. SQL_API is
// the driver manager's calling convention (__stdcall on 32-bit Windows).
using ListFunction = SQLRETURN(SQL_API*)(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT,
                                         SQLSMALLINT*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);

void ListEnvironment(PluginBlock* block, ListFunction list) {
  SQLUSMALLINT direction = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 1), direction))
    return ReportResult(block, SQL_SUCCESS);
  OutputText first;
  // unixODBC closes a driver's attribute list that fills the buffer exactly with a terminator
  // one byte past the length it was given.
  OutputText second(1);
  if (!first.Ok() || !second.Ok()) return ReportResult(block, SQL_SUCCESS);
  SQLSMALLINT firstLength = 0;
  SQLSMALLINT secondLength = 0;
  const SQLRETURN rc = list(EnvHandle(), direction, first.Chars(), kOutputTextSize, &firstLength,
                            second.Chars(), kOutputTextSize, &secondLength);
  first.WriteTo(block, 2, firstLength);
  second.WriteTo(block, 3, secondLength);
  ReportResult(block, rc);
}

}  // namespace

void ODBC_SQLAllocConnect(PluginBlock* block) {
  Environment& environment = Environment::GetEnvironment();
  SQLHDBC handle = SQL_NULL_HDBC;
  const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment.EnvHandle(), &handle);
  if (!SQL_SUCCEEDED(rc)) return ReportResult(block, rc);
  const int32_t id = environment.AddConnectionHandle(handle);
  if (id == 0) {
    // No ID can name it, so nothing could ever release it.
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
    RaisePluginError(kErrMemory);
    return ReportResult(block, SQL_SUCCESS);
  }
  PA_SetLongParameter(block, 1, id);
  ReportResult(block, rc);
}

void ODBC_SQLConnect(PluginBlock* block) {
  const int32_t connectionID = PA_GetLongParameter(block, 1);
  StringParameter dataSource(block, 2);
  StringParameter user(block, 3);
  StringParameter authentication(block, 4);
  const SQLHDBC handle = ResolveConnection(connectionID);
  if (handle == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  ReportResult(block, SQLConnect(handle, dataSource.Chars(), dataSource.Length(), user.Chars(),
                                 user.Length(), authentication.Chars(), authentication.Length()));
}

void ODBC_SQLBrowseConnect(PluginBlock* block) {
  const int32_t connectionID = PA_GetLongParameter(block, 1);
  InputText request(block, 2);
  OutputText result;
  if (!request.Ok() || !result.Ok()) return ReportResult(block, SQL_SUCCESS);
  const SQLHDBC handle = ResolveConnection(connectionID);
  if (handle == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  // Starts at 0, not at the buffer's size: a driver that fails without setting it hands over an
  // empty text rather than a buffer's worth of zeros.
  SQLSMALLINT resultLength = 0;
  const auto requestLength = static_cast<SQLSMALLINT>(std::min<int32_t>(request.Length(), 32767));
  const SQLRETURN rc = SQLBrowseConnect(handle, request.Chars(), requestLength, result.Chars(),
                                        kOutputTextSize, &resultLength);
  result.WriteTo(block, 3, resultLength);
  ReportResult(block, rc);
}

void ODBC_SQLDisconnect(PluginBlock* block) {
  const int32_t connectionID = PA_GetLongParameter(block, 1);
  if (ResolveConnection(connectionID) == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  // The ID dies whatever the driver answers, and no connection outlives it. A refusal is reported
  // while the handle still holds the driver's reason, for the error handler to read.
  Environment& environment = Environment::GetEnvironment();
  ReportResult(block, environment.BeginClose(connectionID));
  environment.FinishClose(connectionID);
}

void ODBC_SQLEndTran(PluginBlock* block) {
  SQLSMALLINT handleType = 0;
  const int32_t connectionID = PA_GetLongParameter(block, 2);
  SQLSMALLINT completion = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 1), handleType) ||
      !NumberArgument(PA_GetLongParameter(block, 3), completion))
    return ReportResult(block, SQL_SUCCESS);
  Environment& environment = Environment::GetEnvironment();
  if (connectionID == 0) {
    RaisePluginError(kErrBadID);
    return ReportResult(block, SQL_SUCCESS);
  }
  // An unregistered non-zero ID reaches the driver manager as a null handle, whose answer
  // (SQL_INVALID_HANDLE) is the result.
  SQLHANDLE handle = SQL_NULL_HANDLE;
  if (handleType == SQL_HANDLE_ENV) handle = environment.EnvHandle();
  if (handleType == SQL_HANDLE_DBC) handle = environment.GetConnexionHandleByID(connectionID);
  ReportResult(block, SQLEndTran(handleType, handle, completion));
}

void ODBC_SQLSetEnvAttr(PluginBlock* block) {
  const SQLINTEGER attribute = PA_GetLongParameter(block, 1);
  const int32_t value = PA_GetLongParameter(block, 2);
  // Reports by itself: no error handler, no alert, and a pending error stays pending.
  SQLRETURN rc = SQL_ERROR;
  if (!TakesAnAddress(attribute))
    rc = SQLSetEnvAttr(EnvHandle(), attribute,
                       reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(value)), 0);
  PA_ReturnLong(block, static_cast<int32_t>(rc));
}

void ODBC_SQLGetEnvAttr(PluginBlock* block) {
  const SQLINTEGER attribute = PA_GetLongParameter(block, 1);
  Environment& environment = Environment::GetEnvironment();
  if (environment.EnvHandle() == SQL_NULL_HENV) {
    RaisePluginError(kErrNoEnvironment);
    return ReportResult(block, SQL_SUCCESS);
  }
  SQLINTEGER value = 0;
  const SQLRETURN rc = SQLGetEnvAttr(environment.EnvHandle(), attribute, &value, 0, nullptr);
  PA_SetLongParameter(block, 2, value);
  ReportResult(block, rc);
}

void ODBC_SQLDataSources(PluginBlock* block) { ListEnvironment(block, &SQLDataSources); }

void ODBC_SQLDrivers(PluginBlock* block) { ListEnvironment(block, &SQLDrivers); }

void ODBC_SQLNativeSql(PluginBlock* block) {
  const int32_t connectionID = PA_GetLongParameter(block, 1);
  // The text is read whole, however long. The buffer is never smaller than the output buffer and
  // always terminated. The SQLite3 driver copies its input up to the first NUL, whatever length
  // it is given, and writes a NUL into the input at the output buffer's last byte.
  InputText text(block, 2, kOutputTextSize);
  OutputText native;
  if (!text.Ok() || !native.Ok()) return ReportResult(block, SQL_SUCCESS);
  const SQLHDBC handle = ResolveConnection(connectionID);
  if (handle == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  SQLINTEGER nativeLength = 0;
  const SQLRETURN rc = SQLNativeSql(handle, text.Chars(), text.Length(), native.Chars(),
                                    kOutputTextSize, &nativeLength);
  native.WriteTo(block, 3, nativeLength);
  ReportResult(block, rc);
}
