// Connection and environment commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLAllocConnect(PluginBlock* /*block*/) {}
void ODBC_SQLConnect(PluginBlock* /*block*/) {}
void ODBC_SQLBrowseConnect(PluginBlock* /*block*/) {}
void ODBC_SQLDisconnect(PluginBlock* /*block*/) {}
void ODBC_SQLEndTran(PluginBlock* /*block*/) {}
void ODBC_SQLSetEnvAttr(PluginBlock* /*block*/) {}
void ODBC_SQLGetEnvAttr(PluginBlock* /*block*/) {}
void ODBC_SQLDataSources(PluginBlock* /*block*/) {}
void ODBC_SQLDrivers(PluginBlock* /*block*/) {}
void ODBC_SQLNativeSql(PluginBlock* /*block*/) {}
