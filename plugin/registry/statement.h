// One registered ODBC statement, known to the host by its statement ID.
#pragma once

#include <cstdint>

#include "binding/kept_bindings.h"
#include "binding/statement_bindings.h"
#include "hostapi/odbc.h"

class Statement {
 public:
  Statement(SQLHSTMT handle, int32_t connectionID);
  // Frees no handle and makes no ODBC call. It releases every binding, so whoever deletes the
  // record while the driver still holds the statement must free or reset it first.
  ~Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int32_t StatementID() const { return stmtID; }
  int32_t ConnectionID() const { return connID; }
  SQLHSTMT Handle() const { return stmtHandle; }

  // The implementation parameter descriptor, asked when the record is made so that no
  // descriptor command calls on the statement. Null when the driver gives none.
  SQLHDESC GetDescHandle() const { return descHandle; }

  // The statement's column, parameter and attribute-target bindings.
  StatementBindings& Bindings() { return bindings; }
  const StatementBindings& Bindings() const { return bindings; }

  // The bindings ODBC_SQLGetData fills, one per variable kind.
  KeptBindings& GetDataBindings() { return getDataBindings; }

  // The rows the driver may use for the row set as last asked, and the epoch they were asked in
  // (see row_set_epoch.h; 0, none kept, matches no epoch).
  struct KeptRowSetSize {
    uint64_t epoch = 0;
    SQLULEN rows = 1;
  };
  KeptRowSetSize& RowSetSizeKept() { return rowSetSize; }

  // The last ID handed out; IDs start at 15001 and are never reused while the plug-in is loaded.
  static int32_t currentstatementID;

 private:
  KeptBindings getDataBindings;
  KeptRowSetSize rowSetSize;
  StatementBindings bindings;
  SQLHDESC descHandle = SQL_NULL_HDESC;
  int32_t connID;
  int32_t stmtID;
  SQLHSTMT stmtHandle;
};
