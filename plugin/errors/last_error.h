// The pending plug-in error of the command being run. Every layer raises into it; the command's
// end (TriggerError) reports it and clears it.
#pragma once

#include <cstdint>

// Records a plug-in error unless one is pending already: the first error of a command wins.
void RaisePluginError(int32_t code, const char* message);
// The same with the code's own message.
void RaisePluginError(int32_t code);

// False when nothing is pending, as after ClearLastError.
bool ErrorPending();
// 0 and "" when nothing is pending.
int32_t LastErrorCode();
const char* LastErrorText();
void ClearLastError();
