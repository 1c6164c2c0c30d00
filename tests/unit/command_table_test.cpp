/*
 * Checks the table that ties each command number to a name and a function, and the FindCommand
 * lookup by number. One test looks at the table's own shape: numbers in order, with no name or
 * function used twice. Another compares it with a list written out by hand, which catches two
 * swapped functions that the shape alone would let through. The last asks for numbers outside the
 * range. The commands are only compared by address and never called, so no emulated host is set
 * up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/commands.h"
#include "entry/command_table.h"

// Row i must hold number i + 1, so row 0 is command 1 and row 58 is command 59. A row inserted in
// the middle or left out breaks this for those after it.
TEST(CommandTable, EveryNumberFromOneTo59HasItsOwnFunction) {
  std::set<std::string> names;
  std::set<CommandFunction> functions;
  for (int32_t i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(kCommandTable[i].selector, i + 1);
    EXPECT_EQ(FindCommand(i + 1), kCommandTable[i].function);
    names.insert(kCommandTable[i].name);
    functions.insert(kCommandTable[i].function);
  }
  // A set drops duplicates, so a name or function entered twice leaves fewer than 59. The literal
  // also pins the size, which kCommandCount alone would not.
  EXPECT_EQ(names.size(), 59u);
  EXPECT_EQ(functions.size(), 59u);
}

// Host code calls commands by number, so a changed number would silently run a different command.
// A new command needs a row here as well as in the table.
TEST(CommandTable, RowsMatchTheHostsNumbering) {
  struct Row {
    int32_t selector;
    const char* name;
    CommandFunction function;
  };
  // The host's numbering, written out: the table is checked against it, not against itself.
  const Row rows[] = {
      {1, "ODBC_LenDataAtExec", &ODBC_LenDataAtExec},
      {2, "ODBC_SQLSetCursorName", &ODBC_SQLSetCursorName},
      {3, "ODBC_SQLSetDescField", &ODBC_SQLSetDescField},
      {4, "ODBC_SQLFetchScroll", &ODBC_SQLFetchScroll},
      {5, "ODBC_SQLGetData", &ODBC_SQLGetData},
      {6, "ODBC_SQLSetPos", &ODBC_SQLSetPos},
      {7, "ODBC_SQLGetDiagRec", &ODBC_SQLGetDiagRec},
      {8, "ODBC_SQLGetTypeInfo", &ODBC_SQLGetTypeInfo},
      {9, "ODBC_SQLFetch", &ODBC_SQLFetch},
      {10, "ODBC_SQLBindCol", &ODBC_SQLBindCol},
      {11, "ODBC_SQLExecute", &ODBC_SQLExecute},
      {12, "ODBC_SQLPrepare", &ODBC_SQLPrepare},
      {13, "ODBC_SQLAllocStmt", &ODBC_SQLAllocStmt},
      {14, "ODBC_SQLConnect", &ODBC_SQLConnect},
      {15, "ODBC_SQLSetStmtAttr", &ODBC_SQLSetStmtAttr},
      {16, "ODBC_SQLBindParameter", &ODBC_SQLBindParameter},
      {17, "ODBC_SQLParamData", &ODBC_SQLParamData},
      {18, "ODBC_SQLPutData", &ODBC_SQLPutData},
      {19, "ODBC_SQLExecDirect", &ODBC_SQLExecDirect},
      {20, "ODBC_SQLCancel", &ODBC_SQLCancel},
      {21, "ODBC_SQLCloseCursor", &ODBC_SQLCloseCursor},
      {22, "ODBC_SQLSetEnvAttr", &ODBC_SQLSetEnvAttr},
      {23, "ODBC_SQLGetInfo", &ODBC_SQLGetInfo},
      {24, "ODBC_SQLGetStmtAttr", &ODBC_SQLGetStmtAttr},
      {25, "ODBC_SQLFreeStmt", &ODBC_SQLFreeStmt},
      {26, "ODBC_SQLGetDescField", &ODBC_SQLGetDescField},
      {27, "ODBC_SQLSetConnectAttr", &ODBC_SQLSetConnectAttr},
      {28, "ODBC_SQLGetConnectAttr", &ODBC_SQLGetConnectAttr},
      {29, "ODBC_SQLGetEnvAttr", &ODBC_SQLGetEnvAttr},
      {30, "ODBC_SQLGetCursorName", &ODBC_SQLGetCursorName},
      {31, "ODBC_SQLBulkOperations", &ODBC_SQLBulkOperations},
      {32, "ODBC_SQLBrowseConnect", &ODBC_SQLBrowseConnect},
      {33, "ODBC_SQLDisconnect", &ODBC_SQLDisconnect},
      {34, "ODBC_SQLEndTran", &ODBC_SQLEndTran},
      {35, "ODBC_SQLGetDiagField", &ODBC_SQLGetDiagField},
      {36, "ODBC_SQLMoreResults", &ODBC_SQLMoreResults},
      {37, "ODBC_SQLNativeSql", &ODBC_SQLNativeSql},
      {38, "ODBC_SQLNumParams", &ODBC_SQLNumParams},
      {39, "ODBC_SQLNumResultCols", &ODBC_SQLNumResultCols},
      {40, "ODBC_SQLProcedureColumns", &ODBC_SQLProcedureColumns},
      {41, "ODBC_SQLProcedures", &ODBC_SQLProcedures},
      {42, "ODBC_SQLRowCount", &ODBC_SQLRowCount},
      {43, "ODBC_SQLStatistics", &ODBC_SQLStatistics},
      {44, "ODBC_SQLTablePrivileges", &ODBC_SQLTablePrivileges},
      {45, "ODBC_SQLTables", &ODBC_SQLTables},
      {46, "ODBC_SQLGetDescRec", &ODBC_SQLGetDescRec},
      {47, "ODBC_SQLAllocConnect", &ODBC_SQLAllocConnect},
      {48, "ODBC_SQLColumns", &ODBC_SQLColumns},
      {49, "ODBC_SQLPrimaryKeys", &ODBC_SQLPrimaryKeys},
      {50, "ODBC_SQLForeignKeys", &ODBC_SQLForeignKeys},
      {51, "ODBC_SQLColAttribute", &ODBC_SQLColAttribute},
      {52, "ODBC_SQLColumnPrivileges", &ODBC_SQLColumnPrivileges},
      {53, "ODBC_SQLDataSources", &ODBC_SQLDataSources},
      {54, "ODBC_SQLDescribeCol", &ODBC_SQLDescribeCol},
      {55, "ODBC_SQLDescribeParam", &ODBC_SQLDescribeParam},
      {56, "ODBC_SQLDrivers", &ODBC_SQLDrivers},
      {57, "ODBC_SQLGetFunctions", &ODBC_SQLGetFunctions},
      {58, "ODBC_SQLSpecialColumns", &ODBC_SQLSpecialColumns},
      {59, "ODBC_SetErrorHandler", &ODBC_SetErrorHandler},
  };
  // The sizes are compared first, and ASSERT stops the test on a mismatch, so the loop cannot
  // index past the table or leave a command unchecked.
  ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<std::size_t>(kCommandCount));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(kCommandTable[row.selector - 1].name, row.name);
    EXPECT_EQ(kCommandTable[row.selector - 1].function, row.function);
    EXPECT_EQ(FindCommand(row.selector), row.function);
  }
}

// The values just outside matter most: 0 would be index -1 and 60 would be index 59, one past the
// last row. Both must give null instead of reading there.
TEST(CommandTable, NumbersOutsideTheTableFindNothing) {
  for (int32_t selector : {-200, -2, -1, 0, 60, 61, 1000})
    EXPECT_EQ(FindCommand(selector), nullptr) << selector;
}
