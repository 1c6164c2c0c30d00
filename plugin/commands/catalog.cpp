// Catalog commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLTables(PluginBlock* /*block*/) {}
void ODBC_SQLColumns(PluginBlock* /*block*/) {}
void ODBC_SQLColumnPrivileges(PluginBlock* /*block*/) {}
void ODBC_SQLTablePrivileges(PluginBlock* /*block*/) {}
void ODBC_SQLPrimaryKeys(PluginBlock* /*block*/) {}
void ODBC_SQLForeignKeys(PluginBlock* /*block*/) {}
void ODBC_SQLProcedures(PluginBlock* /*block*/) {}
void ODBC_SQLProcedureColumns(PluginBlock* /*block*/) {}
void ODBC_SQLStatistics(PluginBlock* /*block*/) {}
void ODBC_SQLSpecialColumns(PluginBlock* /*block*/) {}
void ODBC_SQLGetTypeInfo(PluginBlock* /*block*/) {}
