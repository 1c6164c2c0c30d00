// Host methods: looked up by name and run with PA_Variable parameters.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// The host's ID of the method, or the preset -1 when the host gives none.
int32_t PA_GetMethodID(const char* name);
// Runs the method with `count` parameters (passed by value) and returns its result record;
// kindUndefined when the call block cannot be made.
PA_Variable PA_ExecuteMethodByID(int32_t methodID, const PA_Variable* parameters, int16_t count);
