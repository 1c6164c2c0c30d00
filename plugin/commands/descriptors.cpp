// Descriptor commands, on the one descriptor the plug-in exposes: the statement's implementation
// parameter descriptor.

#include <climits>

#include "commands/answer_into.h"
#include "commands/attribute_targets.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/statement.h"

namespace {

// The descriptor of the statement that parameter 1 names; null with 11003 or 11005 raised.
SQLHDESC ResolveDescriptor(PluginBlock* block, Statement*& statement) {
  statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return SQL_NULL_HDESC;
  const SQLHDESC descriptor = statement->GetDescHandle();
  if (descriptor == SQL_NULL_HDESC)
    RaisePluginError(kErrNoDescHandle);
  return descriptor;
}

// Whether `field` is one of ODBC's own record fields (not a header field, nor a driver's own).
bool IsRecordField(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_ARRAY_SIZE: case SQL_DESC_ARRAY_STATUS_PTR: case SQL_DESC_BIND_OFFSET_PTR:
    case SQL_DESC_BIND_TYPE: case SQL_DESC_ROWS_PROCESSED_PTR: case SQL_DESC_COUNT:
    case SQL_DESC_ALLOC_TYPE:
      return false;
    default:
      return (field >= SQL_DESC_CONCISE_TYPE && field <= SQL_DESC_ROWVER) ||
             (field >= SQL_DESC_COUNT && field <= SQL_DESC_OCTET_LENGTH);
  }
}

// An implementation parameter descriptor has no record 0 (that is the row descriptors' bookmark
// record). ODBC forbids its record fields and every record operation there. A driver that does
// not check reads a record that is not there (MariaDB's faults). Refused with 11019.
bool RecordExists(SQLSMALLINT record) { return NumberFits(record, 1, SHRT_MAX); }

// Integer fields, passed by value when set.
bool IsValueField(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_CONCISE_TYPE: case SQL_DESC_DISPLAY_SIZE: case SQL_DESC_UNSIGNED:
    case SQL_DESC_FIXED_PREC_SCALE: case SQL_DESC_UPDATABLE: case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_CASE_SENSITIVE: case SQL_DESC_SEARCHABLE: case SQL_DESC_ARRAY_SIZE:
    case SQL_DESC_BIND_TYPE: case SQL_DESC_DATETIME_INTERVAL_PRECISION:
    case SQL_DESC_NUM_PREC_RADIX: case SQL_DESC_PARAMETER_TYPE: case SQL_DESC_COUNT:
    case SQL_DESC_TYPE: case SQL_DESC_LENGTH: case SQL_DESC_PRECISION: case SQL_DESC_SCALE:
    case SQL_DESC_DATETIME_INTERVAL_CODE: case SQL_DESC_NULLABLE: case SQL_DESC_UNNAMED:
    case SQL_DESC_OCTET_LENGTH: case SQL_DESC_ALLOC_TYPE:
      return true;
    default:
      return false;
  }
}

// Fields whose address the implementation parameter descriptor keeps. They are the statement's
// parameter status and processed-count attributes, so held as those.
SQLINTEGER HeldAttributeOf(SQLSMALLINT field) {
  if (field == SQL_DESC_ARRAY_STATUS_PTR) return SQL_ATTR_PARAM_STATUS_PTR;
  if (field == SQL_DESC_ROWS_PROCESSED_PTR) return SQL_ATTR_PARAMS_PROCESSED_PTR;
  return 0;
}

// How a field's number is laid out: the signed fields with their widths, the rest SQLULEN-wide.
OdbcInteger LayoutOf(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_ALLOC_TYPE: case SQL_DESC_CONCISE_TYPE: case SQL_DESC_COUNT:
    case SQL_DESC_DATETIME_INTERVAL_CODE: case SQL_DESC_FIXED_PREC_SCALE:
    case SQL_DESC_NULLABLE: case SQL_DESC_PARAMETER_TYPE: case SQL_DESC_PRECISION:
    case SQL_DESC_ROWVER: case SQL_DESC_SCALE: case SQL_DESC_SEARCHABLE: case SQL_DESC_TYPE:
    case SQL_DESC_UNNAMED: case SQL_DESC_UNSIGNED: case SQL_DESC_UPDATABLE:
      return kOdbcSmallInt;
    case SQL_DESC_AUTO_UNIQUE_VALUE: case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_DATETIME_INTERVAL_PRECISION: case SQL_DESC_NUM_PREC_RADIX:
    case SQL_DESC_BIND_TYPE:
      return kOdbcInteger;
    case SQL_DESC_DISPLAY_SIZE: case SQL_DESC_OCTET_LENGTH:
      return kOdbcLen;
    default:
      return kOdbcULen;
  }
}

// The fields answered as characters.
AnswerForm AnswerFormOf(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_BASE_COLUMN_NAME: case SQL_DESC_BASE_TABLE_NAME: case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL: case SQL_DESC_LITERAL_PREFIX: case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME: case SQL_DESC_NAME: case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_TABLE_NAME: case SQL_DESC_TYPE_NAME:
      return kCharacterAnswer;
    default:
      return NumberAnswer(LayoutOf(field));
  }
}

// The record and field numbers of parameters 2 and 3, then the descriptor. Null, with the error
// raised, when a number is refused or there is no descriptor.
SQLHDESC FieldOfDescriptor(PluginBlock* block, SQLSMALLINT& record, SQLSMALLINT& field,
                           Statement*& statement) {
  if (!OrdinalArgument(PA_GetLongParameter(block, 2), record) ||
      !NumberArgument(PA_GetLongParameter(block, 3), field) ||
      (IsRecordField(field) && !RecordExists(record)))
    return SQL_NULL_HDESC;
  return ResolveDescriptor(block, statement);
}

}  // namespace

void ODBC_SQLGetDescField(PluginBlock* block) {
  SQLSMALLINT record = 0;
  SQLSMALLINT field = 0;
  Statement* statement = nullptr;
  const SQLHDESC descriptor = FieldOfDescriptor(block, record, field, statement);
  if (descriptor == SQL_NULL_HDESC) return ReportResult(block, SQL_SUCCESS);
  AnswerInto(block, 4, AnswerFormOf(field), [&](void* buffer, SQLLEN room, int64_t& reported) {
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetDescField(descriptor, record, field, buffer,
                                         static_cast<SQLINTEGER>(room), &length);
    reported = length;
    return rc;
  });
}

void ODBC_SQLSetDescField(PluginBlock* block) {
  SQLSMALLINT record = 0;
  SQLSMALLINT field = 0;
  Statement* statement = nullptr;
  const SQLHDESC descriptor = FieldOfDescriptor(block, record, field, statement);
  if (descriptor == SQL_NULL_HDESC) return ReportResult(block, SQL_SUCCESS);
  const GiveAddress give = [&](SQLPOINTER value, SQLINTEGER length) {
    return SQLSetDescField(descriptor, record, field, value, length);
  };
  if (const SQLINTEGER attribute = HeldAttributeOf(field)) {
    // The driver writes there at every execution: the statement holds the buffer.
    return ReportResult(block,
                        HoldTarget(*statement, attribute, PointerParameterCopy(block, 4).Get(), give));
  }
  ValueFrom(block, 4, [&](BindBase& binding) -> SQLRETURN {
    // Every other pointer field is copied by the driver during the call (a name, for one).
    SQLPOINTER value = binding.GetBufferPointer();
    if (IsValueField(field) && !NumberForDriver(binding, LayoutOf(field), value))
      return SQL_SUCCESS;
    return give(value, ValueLength(binding));
  });
}

void ODBC_SQLGetDescRec(PluginBlock* block) {
  SQLSMALLINT record = 0;
  if (!OrdinalArgument(PA_GetLongParameter(block, 2), record) || !RecordExists(record))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = nullptr;
  const SQLHDESC descriptor = ResolveDescriptor(block, statement);
  if (descriptor == SQL_NULL_HDESC) return ReportResult(block, SQL_SUCCESS);
  SQLCHAR name[256] = {0};
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT type = 0;
  SQLSMALLINT subType = 0;
  SQLLEN length = 0;
  SQLSMALLINT precision = 0;
  SQLSMALLINT scale = 0;
  SQLSMALLINT nullable = 0;
  const SQLRETURN rc = SQLGetDescRec(descriptor, record, name, sizeof name, &nameLength, &type,
                                     &subType, &length, &precision, &scale, &nullable);
  PA_SetStringParameter(block, 3, Terminated(name));
  PA_SetLongParameter(block, 4, type);
  PA_SetLongParameter(block, 5, subType);
  PA_SetLongParameter(block, 6, SaturatedLong(length));
  PA_SetLongParameter(block, 7, precision);
  PA_SetLongParameter(block, 8, scale);
  PA_SetLongParameter(block, 9, nullable);
  ReportResult(block, rc);
}
