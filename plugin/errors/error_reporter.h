// The one way every command ends, and the run of the program's error-handler method.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// Ends a command: writes its result (the pending code, else rc), clears the pending error, then
// runs the error handler or shows the alert. While the handler runs, the commands it calls report
// through their results only.
void TriggerError(PluginBlock* block, int32_t rc);

// The handler set by ODBC_SetErrorHandler: a method ID, -1 for none, 0 before any was set.
int32_t ErrorMethodID();
void SetErrorMethodID(int32_t methodID);

// Runs the error-handler method with the code as a longint and the message as a string. False
// when the host did not run it (the method is gone, or no call block could be made): the error
// must then reach the user another way.
bool RunErrorHandler(int32_t methodID, int32_t code, const char* message);
