#include "registry/statement.h"

#include "hostapi/odbc.h"

int32_t Statement::currentstatementID = 15000;

Statement::Statement(SQLHSTMT handle, int32_t connectionID)
    : connID(connectionID),
      stmtID(static_cast<int32_t>(static_cast<uint32_t>(currentstatementID) + 1u)),
      stmtHandle(handle) {
  currentstatementID = stmtID;
}

SQLHDESC Statement::GetDescHandle() {
  if (descHandle == SQL_NULL_HDESC) {
    // The driver writes a whole handle; its return code tells nothing the null check does not.
    SQLGetStmtAttr(stmtHandle, SQL_ATTR_IMP_PARAM_DESC, &descHandle, 0, nullptr);
  }
  return descHandle;
}
