// One registered ODBC statement, known to the host by its statement ID.
#pragma once

#include <cstdint>

#include "hostapi/odbc.h"

class Statement {
 public:
  Statement(SQLHSTMT handle, int32_t connectionID);
  // Makes no ODBC call: the statement handle is not freed here.
  ~Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int32_t StatementID() const { return stmtID; }
  int32_t ConnectionID() const { return connID; }
  SQLHSTMT Handle() const { return stmtHandle; }

  // The statement's implementation parameter descriptor, asked of the driver on first use and
  // cached; null when the driver gives none.
  SQLHDESC GetDescHandle();

  // The last ID handed out; IDs start at 15001 and are never reused while the plug-in is loaded.
  static int32_t currentstatementID;

 private:
  SQLHDESC descHandle = SQL_NULL_HDESC;
  int32_t connID;
  int32_t stmtID;
  SQLHSTMT stmtHandle;
};
