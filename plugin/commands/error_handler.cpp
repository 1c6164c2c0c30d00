// The error-handler command.
#include "commands/commands.h"

// Not built yet: reachable through the command table, and do nothing.
void ODBC_SetErrorHandler(PluginBlock* /*block*/) {}
