// Statement lifecycle and execution commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLAllocStmt(PluginBlock* /*block*/) {}
void ODBC_SQLPrepare(PluginBlock* /*block*/) {}
void ODBC_SQLExecute(PluginBlock* /*block*/) {}
void ODBC_SQLExecDirect(PluginBlock* /*block*/) {}
void ODBC_SQLSetCursorName(PluginBlock* /*block*/) {}
void ODBC_SQLGetCursorName(PluginBlock* /*block*/) {}
void ODBC_SQLSetStmtAttr(PluginBlock* /*block*/) {}
void ODBC_SQLGetStmtAttr(PluginBlock* /*block*/) {}
void ODBC_SQLCancel(PluginBlock* /*block*/) {}
void ODBC_SQLCloseCursor(PluginBlock* /*block*/) {}
void ODBC_SQLFreeStmt(PluginBlock* /*block*/) {}
void ODBC_SQLMoreResults(PluginBlock* /*block*/) {}
void ODBC_SQLNumParams(PluginBlock* /*block*/) {}
void ODBC_SQLNumResultCols(PluginBlock* /*block*/) {}
void ODBC_SQLRowCount(PluginBlock* /*block*/) {}
