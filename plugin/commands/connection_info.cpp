// Connection attribute and information commands: values chosen by the kind of the host variable
// the program passes, through short-lived bindings.

#include "binding/converted_target.h"
#include "binding/transfer_status.h"
#include "commands/answer_into.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"

namespace {

// Connection attributes whose value is a string, passed by address.
bool IsStringAttribute(SQLINTEGER attribute) {
  return attribute == SQL_ATTR_TRACEFILE || attribute == SQL_ATTR_TRANSLATE_LIB ||
         attribute == SQL_ATTR_CURRENT_CATALOG;
}

// Flags the driver writes for a function ID: one, or the whole table of ODBC 2 or ODBC 3.
int32_t FlagsFor(SQLUSMALLINT functionID) {
  if (functionID == SQL_API_ALL_FUNCTIONS) return 100;
  if (functionID == SQL_API_ODBC3_ALL_FUNCTIONS) return SQL_API_ODBC3_ALL_FUNCTIONS_SIZE;
  return 1;
}

// The getters: the connection, then what is asked (parameter 2), answered into parameter 3;
// `Length` is the width of the call's buffer length and reported length.
template <typename Length, typename Call>
void ConnectionAnswer(PluginBlock* block, Call call) {
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  const int32_t asked = PA_GetLongParameter(block, 2);
  AnswerInto(block, 3, [&](void* buffer, SQLLEN bufferLength, int64_t& reported) {
    Length length = 0;
    const SQLRETURN rc =
        call(connection, asked, buffer, static_cast<Length>(bufferLength), &length);
    reported = length;
    return rc;
  });
}

}  // namespace

void ODBC_SQLSetConnectAttr(PluginBlock* block) {
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  ValueFrom(block, 3, [&](BindBase& binding) {
    const SQLPOINTER value =
        IsStringAttribute(attribute) ? binding.GetBufferPointer() : LeadingInteger(binding);
    return SQLSetConnectAttr(connection, attribute, value, ValueLength(binding));
  });
}

void ODBC_SQLGetConnectAttr(PluginBlock* block) {
  ConnectionAnswer<SQLINTEGER>(block, [](SQLHDBC connection, int32_t attribute, SQLPOINTER buffer,
                                         SQLINTEGER bufferLength, SQLINTEGER* length) {
    return SQLGetConnectAttr(connection, attribute, buffer, bufferLength, length);
  });
}

void ODBC_SQLGetInfo(PluginBlock* block) {
  SQLUSMALLINT infoType = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), infoType))
    return ReportResult(block, SQL_SUCCESS);
  ConnectionAnswer<SQLSMALLINT>(block, [infoType](SQLHDBC connection, int32_t, SQLPOINTER buffer,
                                                  SQLSMALLINT bufferLength, SQLSMALLINT* length) {
    return SQLGetInfo(connection, infoType, buffer, bufferLength, length);
  });
}

void ODBC_SQLGetFunctions(PluginBlock* block) {
  SQLUSMALLINT functionID = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), functionID))
    return ReportResult(block, SQL_SUCCESS);
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  // The driver writes into a buffer of the flags' own size, whatever the host variable holds; an
  // array receives every flag.
  std::unique_ptr<ConvertedTarget> flags = ConvertedTarget::NewConvertedTarget(
      PointerParameterCopy(block, 3).Get(), 0, ConvertedTarget::kWord,
      ConvertedTarget::kDriverWrites,
      FlagsFor(functionID));
  if (!flags) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLGetFunctions(
      connection, functionID, static_cast<SQLUSMALLINT*>(flags->GetBufferPointer()));
  RaiseTransferFailure(flags->UpdateVar());
  ReportResult(block, rc);
}
