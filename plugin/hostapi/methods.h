// Host methods: looked up by name and run with PA_Variable parameters.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// The host's ID of the method, or the preset -1 when the host gives none.
int32_t PA_GetMethodID(const char* name);
// The same for a name in the host's own bytes (length-prefixed), sent unconverted: a name with
// characters the plug-in's set lacks still finds its method.
int32_t PA_GetMethodIDByHostName(const uint8_t* hostName);
// sErrorCode after a method that was not run because no call block could be made: the host's own
// code for memory it cannot give.
constexpr int16_t kMethodNotRun = -108;

// Runs the method with `count` parameters, passed by value, and returns its result record. It is
// kindUndefined when the call block cannot be made. sErrorCode is the host's answer (not 0 when it
// refused, as for a method that no longer exists), or kMethodNotRun. The result is the caller's:
// release a handle in it with PA_ClearVariable.
PA_Variable PA_ExecuteMethodByID(int32_t methodID, const PA_Variable* parameters, int16_t count);
