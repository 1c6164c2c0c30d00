// The data of a picture or BLOB variable, reached through its host handle. A BLOB's data is the
// whole block; a picture's is the block without its 6-byte trailer, which stays untouched.
// Copies never go past the data the handle holds, nor past the buffer's capacity.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// Bytes of trailer that follow the data in the handle.
constexpr int32_t kPictureTrailer = static_cast<int32_t>(sizeof(PA_PictureInfo));
constexpr int32_t kNoTrailer = 0;

// The data's byte count now; 0 for a null handle or one too short to hold its trailer.
int32_t HandleDataSize(PA_Handle handle, int32_t trailer);
// Copies the first min(data size, capacity) bytes of the data into `buffer`; false when that was
// not the whole data.
bool CopyFromHandleData(PA_Handle handle, int32_t trailer, void* buffer, int32_t capacity);
// Makes `count` bytes the whole data: the handle is resized to them. A picture's trailer moves
// along, or is made of zeros when the handle was too short to hold one. False when there is no
// handle for data to go to, or the host refuses the size; the handle then keeps what it held.
bool ReplaceHandleData(PA_Handle handle, int32_t trailer, const void* bytes, int32_t count);
