// Connection attribute and information commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLGetInfo(PluginBlock* /*block*/) {}
void ODBC_SQLSetConnectAttr(PluginBlock* /*block*/) {}
void ODBC_SQLGetConnectAttr(PluginBlock* /*block*/) {}
void ODBC_SQLGetFunctions(PluginBlock* /*block*/) {}
