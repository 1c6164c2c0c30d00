// The error-handler command.
#include <cstdint>

#include "commands/commands.h"
#include "errors/error_reporter.h"
#include "hostapi/methods.h"
#include "hostapi/params.h"

// ODBC_SetErrorHandler (59): parameter 1 is the name of a host method. An empty name removes the
// handler (-1). Otherwise the handler is the method the host names, or none when the host gives
// no ID (the preset -1). No result is written, and a pending error stays pending.
void ODBC_SetErrorHandler(PluginBlock* block) {
  // The name goes back to the host in its own bytes. Through the plug-in's characters, a name
  // with one they lack would come back as another name and find no method.
  uint8_t name[256] = {0};
  PA_GetHostStringParameter(block, 1, name);
  SetErrorMethodID(name[0] == 0 ? -1 : PA_GetMethodIDByHostName(name));
}
