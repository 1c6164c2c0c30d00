#include "registry/statement.h"

#include "hostapi/odbc.h"

int32_t Statement::currentstatementID = 15000;

Statement::Statement(SQLHSTMT handle, int32_t connectionID)
    : connID(connectionID),
      stmtID(static_cast<int32_t>(static_cast<uint32_t>(currentstatementID) + 1u)),
      stmtHandle(handle) {
  currentstatementID = stmtID;
  // Asked now, while the statement has no diagnostics: a later call would clear its last
  // failure's records before the program reads them. The driver writes a whole handle, so the
  // null check says all the return code would.
  SQLGetStmtAttr(stmtHandle, SQL_ATTR_IMP_PARAM_DESC, &descHandle, 0, nullptr);
}
