// Runs the host program's error-handler method with its two arguments: the code as a longint and
// the message as a string.
#pragma once

#include <cstdint>

void RunErrorHandler(int32_t methodID, int32_t code, const char* message);
