// Result metadata, diagnostics and descriptor commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SQLDescribeCol(PluginBlock* /*block*/) {}
void ODBC_SQLDescribeParam(PluginBlock* /*block*/) {}
void ODBC_SQLColAttribute(PluginBlock* /*block*/) {}
void ODBC_SQLGetDiagRec(PluginBlock* /*block*/) {}
void ODBC_SQLGetDiagField(PluginBlock* /*block*/) {}
