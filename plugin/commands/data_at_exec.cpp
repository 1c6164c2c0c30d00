// Data-at-execution commands. The driver asks for a value by the token it was given at binding
// (a binding's data buffer). The program answers with the variable it names and sends the value
// in pieces.

#include <algorithm>
#include <cstring>

#include "binding/bind_base.h"
#include "binding/transfer_status.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/statement.h"

namespace {

// A C type whose values have a fixed size: the driver reads a piece of one by its type, not by its
// length.
bool IsFixedSize(int16_t cType) { return cType != SQL_C_CHAR && cType != SQL_C_BINARY; }

// Bytes of data that a binding's buffer holds after UpdateBuffer: the most the driver may read
// from it. The driver reads a piece as the parameter's C type, which need not be the source's. A
// number's bytes sent for a character parameter are read by their length too.
SQLLEN HeldBytes(BindBase& binding) {
  const VariantAbstract& value = binding.Value();
  // The buffer holds at least these bytes, and no buffer is larger than an SQLLEN can count.
  const auto capacity = static_cast<SQLLEN>(value.GetVariantLength());
  const int32_t length = IsFixedSize(binding.GetCType(0)) ? SQL_NTS : value.GetStrLen(0);
  if (length == SQL_NTS) {
    const char* start = static_cast<const char*>(binding.GetBufferPointer());
    const void* end = std::memchr(start, '\0', static_cast<size_t>(capacity));
    return end != nullptr ? static_cast<const char*>(end) - start : capacity;
  }
  return std::clamp<SQLLEN>(length, 0, capacity);
}

// The length that goes with a piece. 0 asks for the value's own: for a fixed-size value its bytes,
// which some drivers want given although its type says its size; an array without rows has none
// (NULL). SQL_NTS asks for what lies before a terminator. A length beyond the value is cut to it.
// Other negative words (SQL_NULL_DATA and the like) go as given.
SQLLEN PieceLength(BindBase& binding, int32_t requested) {
  if (requested == 0 && IsFixedSize(binding.GetCType(0))) {
    if (binding.Value().GetStrLen(0) == SQL_NULL_DATA) return SQL_NULL_DATA;
    return static_cast<SQLLEN>(binding.Value().GetVariantLength());
  }
  const SQLLEN held = HeldBytes(binding);
  if (requested == 0 || requested == SQL_NTS) return held;
  return requested > held ? held : requested;
}

}  // namespace

void ODBC_LenDataAtExec(PluginBlock* block) {
  // Wraps round as the host's longint arithmetic does. The result goes straight to the host and
  // leaves a pending error alone.
  const auto length = static_cast<uint32_t>(PA_GetLongParameter(block, 1));
  PA_ReturnLong(block, static_cast<int32_t>(static_cast<uint32_t>(SQL_LEN_DATA_AT_EXEC_OFFSET) - length));
}

void ODBC_SQLParamData(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  // The driver ends the value asked last here; short of its announced total, the SQLite driver
  // would read past its own copy of it. The program may still send the rest, or cancel.
  DataExchange& exchange = statement->Bindings().Exchange();
  if (!exchange.MayEndValue()) {
    RaisePluginError(exchange.Unusable() ? kErrMemory : kErrValueDoesNotFit);
    return ReportResult(block, SQL_SUCCESS);
  }
  SQLPOINTER token = nullptr;
  const SQLRETURN rc = SQLParamData(statement->Handle(), &token);
  // An error need not end the exchange: the driver manager refuses a call out of turn (HY010)
  // and the driver goes on waiting for the same value.
  if (rc == SQL_NEED_DATA) exchange.Ask(token);
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) exchange.End();
  // A token that is no binding's buffer (none, once the execution is complete) leaves the
  // pointer as it was.
  PointerBlock* pointer = PA_GetPointerParameter(block, 2);
  if (pointer != nullptr) statement->Bindings().LookupVarPointer(token, pointer);
  ReportResult(block, rc);
}

void ODBC_SQLPutData(PluginBlock* block) {
  const int32_t requested = PA_GetLongParameter(block, 3);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  // The driver copies the piece during the call: the binding goes when the command returns.
  std::unique_ptr<BindBase> binding =
      BindBase::NewBindBase(PointerParameterCopy(block, 2).Get(), nullptr);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  // The driver reads a value of a fixed-size type by its size, whatever the length: the piece must
  // be a value of that very type (or a NULL).
  const SQLSMALLINT asked = statement->Bindings().Exchange().AskedCType();
  if (asked != 0 && IsFixedSize(asked) && binding->GetCType(0) != asked &&
      requested != SQL_NULL_DATA) {
    RaisePluginError(kErrValueDoesNotFit);
    return ReportResult(block, SQL_SUCCESS);
  }
  // A value that could not be put into the buffer whole is not sent cut.
  const int16_t status = binding->UpdateBuffer();
  if (status != kTransferDone) {
    RaiseTransferFailure(status);
    return ReportResult(block, SQL_SUCCESS);
  }
  const SQLLEN length = PieceLength(*binding, requested);
  const SQLRETURN rc = SQLPutData(statement->Handle(), binding->GetBufferPointer(), length);
  if (SQL_SUCCEEDED(rc)) statement->Bindings().Exchange().Sent(length);
  ReportResult(block, rc);
}
