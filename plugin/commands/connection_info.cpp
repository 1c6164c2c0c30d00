// Connection attribute and information commands: values chosen by the kind of the host variable
// the program passes, through short-lived bindings.

#include <cstring>

#include "binding/converted_target.h"
#include "binding/transfer_status.h"
#include "commands/answer_into.h"
#include "commands/attribute_forms.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"

namespace {

// Whether a binding's buffer holds `length` characters and then a terminator.
bool TerminatedAt(BindBase& binding, SQLINTEGER length) {
  if (length >= binding.BufferSize()) return false;
  const char* chars = static_cast<const char*>(binding.GetBufferPointer());
  return chars[length] == '\0' && std::memchr(chars, '\0', static_cast<size_t>(length)) == nullptr;
}

// Information answered as characters. Every other type is a number of at most 32 bits, often a
// flag mask.
bool IsCharacterInfo(SQLUSMALLINT infoType) {
  switch (infoType) {
    case SQL_ACCESSIBLE_PROCEDURES: case SQL_ACCESSIBLE_TABLES: case SQL_CATALOG_NAME:
    case SQL_CATALOG_NAME_SEPARATOR: case SQL_CATALOG_TERM: case SQL_COLLATION_SEQ:
    case SQL_COLUMN_ALIAS: case SQL_DATA_SOURCE_NAME: case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_DATABASE_NAME: case SQL_DBMS_NAME: case SQL_DBMS_VER: case SQL_DESCRIBE_PARAMETER:
    case 171 /* SQL_DM_VER */: case SQL_DRIVER_NAME: case SQL_DRIVER_ODBC_VER:
    case SQL_DRIVER_VER: case SQL_EXPRESSIONS_IN_ORDERBY: case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_INTEGRITY: case SQL_KEYWORDS: case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: case SQL_MULT_RESULT_SETS: case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN: case SQL_ODBC_VER: case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_OUTER_JOINS: case SQL_PROCEDURE_TERM: case SQL_PROCEDURES: case SQL_ROW_UPDATES:
    case SQL_SCHEMA_TERM: case SQL_SEARCH_PATTERN_ESCAPE: case SQL_SERVER_NAME:
    case SQL_SPECIAL_CHARACTERS: case SQL_TABLE_TERM: case SQL_USER_NAME:
    case SQL_XOPEN_CLI_YEAR:
      return true;
    default:
      return false;
  }
}

// Flags the driver writes for a function ID: one, or the whole table of ODBC 2 or ODBC 3.
int32_t FlagsFor(SQLUSMALLINT functionID) {
  if (functionID == SQL_API_ALL_FUNCTIONS) return 100;
  if (functionID == SQL_API_ODBC3_ALL_FUNCTIONS) return SQL_API_ODBC3_ALL_FUNCTIONS_SIZE;
  return 1;
}

// The getters: the connection, then what is asked (parameter 2), answered into parameter 3 in
// `form` (from what is asked). `call` gets the room the driver may fill.
template <typename Call>
void ConnectionAnswer(PluginBlock* block, AnswerForm (*formOf)(int32_t asked, bool& known),
                      Call call) {
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  const int32_t asked = PA_GetLongParameter(block, 2);
  bool known = true;
  const AnswerForm form = formOf(asked, known);
  if (!known) {
    RaisePluginError(kErrUnsupportedAttribute);
    return ReportResult(block, SQL_SUCCESS);
  }
  AnswerInto(block, 3, form, [&](void* buffer, SQLLEN room, int64_t& reported) {
    return call(connection, asked, buffer, room, reported);
  });
}

// The answer to GetFunctions in a BLOB: the flags in the platform's byte order. A BLOB without
// room for all of them gets 11017 and no call.
void FlagsIntoBytes(PluginBlock* block, SQLHDBC connection, SQLUSMALLINT functionID,
                    BindBase& binding) {
  const SQLLEN bytes = static_cast<SQLLEN>(FlagsFor(functionID)) * sizeof(SQLUSMALLINT);
  if (binding.ElementSize() < bytes || binding.BufferSize() < bytes) {
    RaisePluginError(kErrValueDoesNotFit);
    return ReportResult(block, SQL_SUCCESS);
  }
  const SQLRETURN rc = SQLGetFunctions(connection, functionID,
                                       static_cast<SQLUSMALLINT*>(binding.GetBufferPointer()));
  binding.Indicators()[0] = bytes;
  RaiseTransferFailure(binding.UpdateVar());
  ReportResult(block, rc);
}

}  // namespace

void ODBC_SQLSetConnectAttr(PluginBlock* block) {
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  const SQLINTEGER attribute = PA_GetLongParameter(block, 2);
  const AttributeForm form = ConnectionAttributeForm(attribute);
  if (form.kind != AttributeForm::kNumber && form.kind != AttributeForm::kString) {
    RaisePluginError(kErrUnsupportedAttribute);
    return ReportResult(block, SQL_SUCCESS);
  }
  ValueFrom(block, 3, [&](BindBase& binding) -> SQLRETURN {
    SQLPOINTER value = binding.GetBufferPointer();
    SQLINTEGER length = ValueLength(binding);
    if (form.kind == AttributeForm::kString) {
      // Characters only: a number's bytes are no name. unixODBC keeps a string set before the
      // connection as the bytes it is given and reads it back to a terminator. So it gets the
      // terminator too, and a string that holds a NUL or fills its buffer is refused, not cut.
      if (ReadsANumber(binding) || (length >= 0 && !TerminatedAt(binding, length))) {
        RaisePluginError(kErrValueDoesNotFit);
        return SQL_SUCCESS;
      }
      if (length >= 0) length = SQL_NTS;
    } else if (!NumberForDriver(binding, form.layout, value)) {
      return SQL_SUCCESS;
    }
    return SQLSetConnectAttr(connection, attribute, value, length);
  });
}

void ODBC_SQLGetConnectAttr(PluginBlock* block) {
  ConnectionAnswer(
      block,
      [](int32_t attribute, bool& known) {
        const AttributeForm form = ConnectionAttributeForm(attribute);
        known = form.kind != AttributeForm::kRefused;
        return AnswerFormOf(form);
      },
      [](SQLHDBC connection, int32_t attribute, SQLPOINTER buffer, SQLLEN room,
         int64_t& reported) {
        SQLINTEGER length = 0;
        const SQLRETURN rc = SQLGetConnectAttr(connection, attribute, buffer,
                                               static_cast<SQLINTEGER>(room), &length);
        reported = length;
        return rc;
      });
}

void ODBC_SQLGetInfo(PluginBlock* block) {
  // A type beyond 16 bits is refused here; the getter then reads it again as it fits.
  SQLUSMALLINT asked = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), asked)) return ReportResult(block, SQL_SUCCESS);
  ConnectionAnswer(
      block,
      [](int32_t infoType, bool&) {
        return IsCharacterInfo(static_cast<SQLUSMALLINT>(infoType))
                   ? kCharacterAnswer
                   : NumberAnswer({kOdbcUInteger.width, false, true});
      },
      [](SQLHDBC connection, int32_t infoType, SQLPOINTER buffer, SQLLEN room,
         int64_t& reported) {
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetInfo(connection, static_cast<SQLUSMALLINT>(infoType), buffer,
                                        BufferLength16(room), &length);
        reported = length;
        return rc;
      });
}

void ODBC_SQLGetFunctions(PluginBlock* block) {
  SQLUSMALLINT functionID = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), functionID))
    return ReportResult(block, SQL_SUCCESS);
  const SQLHDBC connection = ResolveConnection(PA_GetLongParameter(block, 1));
  if (connection == SQL_NULL_HDBC) return ReportResult(block, SQL_SUCCESS);
  PointerParameterCopy pointer(block, 3);
  {
    std::unique_ptr<BindBase> bytes = BindBase::NewBindBase(pointer.Get(), nullptr);
    if (!bytes) return ReportResult(block, SQL_SUCCESS);
    if (bytes->Value().MapToCType() == SQL_C_BINARY)
      return FlagsIntoBytes(block, connection, functionID, *bytes);
  }
  // The driver writes into a buffer of the flags' own size, whatever the host variable holds. An
  // array receives every flag.
  std::unique_ptr<ConvertedTarget> flags = ConvertedTarget::NewConvertedTarget(
      pointer.Get(), 0, ConvertedTarget::kWord, ConvertedTarget::kDriverWrites,
      FlagsFor(functionID));
  if (!flags) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLGetFunctions(
      connection, functionID, static_cast<SQLUSMALLINT*>(flags->GetBufferPointer()));
  RaiseTransferFailure(flags->UpdateVar());
  ReportResult(block, rc);
}
