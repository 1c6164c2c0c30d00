#include "binding/bind_param.h"

#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "hostapi/odbc.h"

std::unique_ptr<BindParam> BindParam::NewBindParam(PointerBlock* value, PointerBlock* indicator,
                                                   int32_t paramType, int32_t number) {
  PointerStruct valueRecord{};
  PointerStruct indicatorRecord{};
  if (!Validate(value, indicator, valueRecord, indicatorRecord)) return nullptr;
  if (paramType < kInput || paramType > kOutput) {
    RaisePluginError(kErrParamType);
    return nullptr;
  }
  return Complete([&] {
    return std::make_unique<BindParam>(valueRecord, indicatorRecord,
                                       static_cast<bindType>(paramType), number);
  });
}

int16_t BindParam::UpdateBuffer() {
  if (paramType == kOutput) return 0;
  return UpdateBufferAnew();
}

int16_t BindParam::UpdateVar() {
  if (paramType == kInput) return 0;
  return BindBase::UpdateVar();
}

int16_t BindParam::GetCType(int16_t sqlType) {
  switch (sqlType) {
    case 0:
      return Value().MapToCType();
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
      return SQL_C_CHAR;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_TIME:  // the ODBC 2 time goes as a double, not as a time
      return SQL_C_DOUBLE;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
      return SQL_C_SLONG;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TYPE_TIME;
    case SQL_TYPE_DATE:
      return SQL_C_TYPE_DATE;
    case SQL_BIT:
      return SQL_C_BIT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    default:  // SQL_DATE of ODBC 2 among them
      return 0;
  }
}

SQLSMALLINT BindParam::OdbcParamType(SQLSMALLINT cType) const {
  switch (paramType) {
    case kInputOutput: return SQL_PARAM_INPUT_OUTPUT;
    case kOutput: return SQL_PARAM_OUTPUT;
    default: break;
  }
  // iODBC hands an input parameter to the driver's SQLBindParam when it has one, and that call
  // takes no buffer length. The driver then cannot step from one element of an array of
  // characters or bytes to the next, and sends the first one (or nothing) for every other row.
  // Declared input-output, the length reaches it; the value still moves from the host only.
  const bool variableWidth = cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
  if (kDriverManagerIsIodbc && RowCount() > 1 && variableWidth) return SQL_PARAM_INPUT_OUTPUT;
  return SQL_PARAM_INPUT;
}
