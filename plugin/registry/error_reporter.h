// Error reporting: the pending plug-in error of the running command and the one way every command
// ends are Environment's SetLastError and TriggerError (declared with the registry, defined in
// error_reporter.cpp); running the host program's error-handler method is here.
#pragma once

#include <cstdint>

// Runs the error-handler method with its two arguments: the code as a longint and the message as
// a string. False when the host did not run it (the method no longer exists, or no call block
// could be made), so that the error can still reach the user another way.
bool RunErrorHandler(int32_t methodID, int32_t code, const char* message);
