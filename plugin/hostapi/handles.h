// The host's handle service: relocatable blocks made, sized, locked and released by the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/records.h"

// A new handle of `size` bytes, or null when the host cannot make it. The caller owns it until it
// hands it to the host inside a variable, field or parameter record.
PA_Handle PA_NewHandle(int32_t size);
// Releases a handle; a null handle only clears sErrorCode.
void PA_DisposeHandle(PA_Handle handle);
// 1 when the host resized the block, 0 when it refused (the block keeps its old size).
uint8_t PA_SetHandleSize(PA_Handle handle, int32_t size);
int32_t PA_GetHandleSize(PA_Handle handle);
// The block's address, valid until PA_UnlockHandle; the block does not move meanwhile.
char* PA_LockHandle(PA_Handle handle);
void PA_UnlockHandle(PA_Handle handle);
// How many locks are held now, and unlocking those taken since that count was read, for a
// command an exception cut short. A command the error handler runs may be nested in another,
// whose locks stay.
std::size_t LockedHandleCount();
void UnlockHandlesAbove(std::size_t count);
// Copies `length` bytes; nothing when either address is null or the length is 0 or less.
void PA_MoveBlock(const void* source, void* destination, int32_t length);
