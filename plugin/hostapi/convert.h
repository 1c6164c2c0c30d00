// Conversions between the host's strings and texts (length-prefixed, host character set, in host
// handles) and the plug-in's (NUL-terminated, ANSI), and the storage form of pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/records.h"

// Asks the host to convert a string. Forms: 0 NUL-terminated, 1 length-prefixed. Sets: 0 the
// host's, 1 ANSI. The host writes the result at the destination; a 256-byte area always suffices.
// sErrorCode keeps the host's answer.
void PA_ConvertStrings(const void* source, int32_t sourceForm, int32_t sourceSet, void* destination,
                       int32_t destinationForm, int32_t destinationSet);
// Host length-prefixed string to the user form, into a 256-byte buffer.
void ToUserString(const uint8_t* hostString, char* buffer);
// User string to the host's length-prefixed form; the host writes up to 256 bytes.
void FromUserString(const char* string, uint8_t* hostBuffer);
// The same into a host area of `areaSize` bytes (a field's string area, a string array's element).
// A string longer than areaSize - 1 characters is cut, never written past the area. False when it
// was cut.
bool FromUserStringInto(const char* string, uint8_t* area, std::size_t areaSize);
// Copies a length-prefixed host string into such an area, cut the same way. No host call.
bool CopyHostStringInto(const uint8_t* hostString, uint8_t* area, std::size_t areaSize);

// Byte count of a host text in the user character set; the bytes go to `buffer` unless it is
// null. No terminator is appended. A null handle gives 0 and touches nothing.
int32_t ToUserText(PA_Handle handle, char* buffer);
// A new host handle holding the text in the host's set; `*length` becomes what the host stored.
// Null bytes give a null handle. The caller owns the handle.
PA_Handle FromUserText(const char* bytes, int32_t* length);
// The handle's bytes, unconverted; a null buffer gives the count alone.
int32_t ToUserData(PA_Handle handle, void* buffer);
// A new host handle holding a copy of the bytes. The caller owns the handle.
PA_Handle FromUserData(const void* bytes, int32_t length);

// Pictures travel as their bytes followed by a 6-byte PA_PictureInfo trailer.
void GetPictureInfo(PA_Handle picture, PA_PictureInfo* info);
// The picture's own size: handle size - 6, negative when the handle holds no trailer. 0 when bytes
// or trailer were asked for and the block could not be locked.
int32_t ToUserPicture(PA_Handle picture, void* buffer, PA_PictureInfo* info);
// A new picture handle of length + 6 bytes, or null (also when it could not be filled). The
// caller owns it.
PA_Handle FromUserPicture(const void* bytes, int32_t length, PA_PictureInfo info);

// Shows a message to the user in a host alert.
void PA_Alert(const char* message);
