// Binding and fetching commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLBindCol(PluginBlock* /*block*/) {}
void ODBC_SQLBindParameter(PluginBlock* /*block*/) {}
void ODBC_SQLFetch(PluginBlock* /*block*/) {}
void ODBC_SQLFetchScroll(PluginBlock* /*block*/) {}
void ODBC_SQLGetData(PluginBlock* /*block*/) {}
void ODBC_SQLSetPos(PluginBlock* /*block*/) {}
void ODBC_SQLBulkOperations(PluginBlock* /*block*/) {}
