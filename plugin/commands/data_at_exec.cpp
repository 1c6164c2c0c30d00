// Data-at-execution commands.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_LenDataAtExec(PluginBlock* /*block*/) {}
void ODBC_SQLParamData(PluginBlock* /*block*/) {}
void ODBC_SQLPutData(PluginBlock* /*block*/) {}
