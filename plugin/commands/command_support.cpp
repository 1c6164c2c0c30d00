/*
 * Shared steps of the commands: reading host strings and texts into terminated buffers, writing
 * texts back, resolving IDs, and asking the driver for row counts. A failed lookup, range check or
 * buffer allocation raises the plug-in error here and shows as null, false or a buffer that is not
 * Ok, so the command only has to stop. ReportResult ends a command by passing the return code to
 * TriggerError.
 */
#include "commands/command_support.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "errors/error_codes.h"
#include "errors/error_reporter.h"
#include "errors/last_error.h"
#include "hostapi/params.h"
#include "registry/environment.h"
#include "registry/row_set_epoch.h"
#include "registry/statement.h"

StringParameter::StringParameter(PluginBlock* block, int16_t index) {
  PA_GetStringParameter(block, index, buffer_);
  // Forces a terminator into the last byte, so that strlen in Length stops inside the buffer.
  buffer_[sizeof buffer_ - 1] = '\0';
}

SQLSMALLINT StringParameter::Length() const {
  return static_cast<SQLSMALLINT>(std::strlen(buffer_));
}

// `size_` is worked out from `bytes_`, so `bytes_` must be declared first in the class. A size of
// zero or less ends as a memory error too.
CommandBuffer::CommandBuffer(int32_t size)
    : bytes_(size > 0 ? driver_buffer::NewArray<char>(static_cast<std::size_t>(size)) : nullptr),
      size_(bytes_ ? size : 0) {
  if (!bytes_) RaisePluginError(kErrMemory);
}

InputText::InputText(PluginBlock* block, int16_t index, int32_t minimumSize)
    : InputText(block, index, PA_GetTextParameter(block, index, nullptr), minimumSize) {}

// The buffer is sized from `length_`, which must be declared before it. With a minimum of 256, a
// length of 10 gives 256 bytes and a length of 300 gives 301.
InputText::InputText(PluginBlock* block, int16_t index, int32_t length, int32_t minimumSize)
    : length_(length < 0 ? 0 : length),
      buffer_(length_ + 1 > minimumSize ? length_ + 1 : minimumSize) {
  if (!buffer_.Ok()) {
    length_ = 0;
    return;
  }
  // The host answers the count it gave before, which sized the buffer. The terminator after it
  // stays 0 (the buffer is zero-filled).
  PA_GetTextParameter(block, index, buffer_.Data());
}

void OutputText::WriteTo(PluginBlock* block, int16_t index, int64_t reported) {
  if (!Ok()) return;
  const char* bytes = buffer_.Data();
  int32_t length = 0;
  // The driver had more to say than the buffer holds: the text is cut to what fits, less any
  // trailing zeros. A reported length of zero or less writes an empty text.
  if (reported >= kOutputTextSize) {
    length = kOutputTextSize - 1;
    while (length > 0 && bytes[length - 1] == '\0') --length;
  } else if (reported > 0) {
    length = static_cast<int32_t>(reported);
  }
  if (!PA_SetTextParameter(block, index, bytes, length))
    RaisePluginError(kErrMemory);
}

SQLHDBC ResolveConnection(int32_t connectionID) {
  Environment& environment = Environment::GetEnvironment();
  const SQLHDBC handle = environment.GetConnexionHandleByID(connectionID);
  if (handle == SQL_NULL_HDBC) RaisePluginError(kErrBadID);
  return handle;
}

Statement* ResolveStatement(int32_t statementID) {
  Environment& environment = Environment::GetEnvironment();
  Statement* statement = environment.GetStmtByID(statementID);
  if (statement == nullptr) RaisePluginError(kErrBadID);
  return statement;
}

SQLULEN RowsInUse(Statement& statement, SQLINTEGER sizeAttribute) {
  const SQLHSTMT handle = statement.Handle();
  const auto asked = [handle](SQLINTEGER attribute) {
    SQLULEN size = 1;
    // A driver that cannot answer uses one row.
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(handle, attribute, &size, 0, nullptr))) size = 1;
    return size < 1 ? static_cast<SQLULEN>(1) : size;
  };
  if (sizeAttribute != SQL_ATTR_ROW_ARRAY_SIZE) return asked(sizeAttribute);
  // Two driver calls at every fetch otherwise.
  Statement::KeptRowSetSize& kept = statement.RowSetSizeKept();
  const uint64_t epoch = SteadySizesEpoch();
  // Epoch 0 never matches, so the driver is then asked every time; otherwise the kept count serves
  // until the epoch changes.
  if (epoch != 0 && kept.epoch == epoch) return kept.rows;
  // The ODBC 2 row-set size sizes the same buffers for the calls that still follow it.
  kept.rows = std::max(asked(SQL_ATTR_ROW_ARRAY_SIZE), asked(SQL_ROWSET_SIZE));
  kept.epoch = epoch;
  return kept.rows;
}

bool FitsBoundRows(Statement& statement, SQLINTEGER sizeAttribute, int32_t rowsBound) {
  if (rowsBound == INT32_MAX) return true;  // nothing bound
  if (RowsInUse(statement, sizeAttribute) <= static_cast<SQLULEN>(rowsBound)) return true;
  RaisePluginError(kErrTooManyRows);
  return false;
}

bool NumberFits(int32_t value, int32_t lowest, int32_t highest) {
  if (value >= lowest && value <= highest) return true;
  RaisePluginError(kErrNumberOutOfRange);
  return false;
}

// For example, 3000000000 becomes 2147483647 rather than wrapping to a negative number.
int32_t SaturatedLong(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

const char* Terminated(SQLCHAR (&name)[256]) {
  name[sizeof name - 1] = '\0';
  return reinterpret_cast<const char*>(name);
}

bool AwaitsData(Statement& statement, SQLRETURN rc, bool columns, int64_t firstRow) {
  // Any other return code leaves the bindings as they are.
  if (rc != SQL_NEED_DATA) return false;
  // Without room for the totals the exchange can only be cancelled (ODBC_SQLParamData says so).
  statement.Bindings().StartDataExchange(columns, firstRow);
  return true;
}

void ReportResult(PluginBlock* block, SQLRETURN rc) {
  TriggerError(block, static_cast<int32_t>(rc));
}
