// Host variables: read whole by name into a PA_Variable, inspected or changed with the typed
// accessors, written back by name. Names are NUL-terminated; a leading byte 0xD7 or "<>" names an
// interprocess variable.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// 1 when the database runs compiled, else 0.
int32_t PA_IsCompiled();
// sErrorCode when a name in the plug-in's characters has no form in the host's (an interpreted
// database would look up another name): nothing is asked of the host.
constexpr int16_t kNameNotInHostSet = -1;

// The record a variable read hands the host to fill. The host writes it whole, so only the kind
// and the carried byte are set (0, no kind): what a read the host did not answer leaves. Clearing
// all 260 bytes at every read showed in a fetch's profile.
inline PA_Variable UnfilledVariable() {
  PA_Variable record;
  record.kind = 0;
  record.carried = 0;
  return record;
}

// The variable's current value: a snapshot, which changes nothing in the host until written back.
// An undeclared variable comes back as kindUndefined, and so does a name refused with
// kNameNotInHostSet.
PA_Variable PA_GetVariable(const char* name);
// Writes the value under the name; handles inside it belong to the host variable from then on.
// A name refused with kNameNotInHostSet writes nothing (the handles stay the caller's).
void PA_SetVariable(const char* name, PA_Variable value, uint8_t flag);
// The same for a name in the host's own bytes (length-prefixed, as a pointer holds it). It travels
// unconverted whether or not the database runs compiled, so every name the host made reaches its
// variable. `interprocess`, or the name's prefix, chooses the interprocess variables.
// The write hands the host the caller's record itself (a write gives nothing back in it), so a
// value moved at every fetch is not copied once more.
PA_Variable PA_GetVariableByHostName(const uint8_t* hostName, bool interprocess);
void PA_SetVariableByHostName(const uint8_t* hostName, bool interprocess, const PA_Variable& value,
                              uint8_t flag);
// A fresh value of the kind; `stringSize` is the size of a string or of a string array's elements.
PA_Variable PA_CreateVariable(int32_t kind, int16_t stringSize);
// Asks the host to clear a value (a PA_Variable or an array element head) and release what it holds.
void PA_ClearVariable(void* variable);
int32_t PA_GetVariableKind(const PA_Variable& variable);
// Removes an interprocess prefix from a length-prefixed name in place; returns its length (0 to 2).
int32_t StripInterprocessVariableName(uint8_t* name);

// Getters check the kind first; on another kind they return the default and write nothing (but
// see PA_GetPictureHandleVariable).
void PA_GetStringVariable(const PA_Variable& variable, char* buffer);
int32_t PA_GetTextVariable(const PA_Variable& variable, char* buffer);
int32_t PA_GetBlobVariable(const PA_Variable& variable, void* buffer);
PA_Handle PA_GetBlobHandleVariable(const PA_Variable& variable);
int32_t PA_GetPictureVariable(const PA_Variable& variable, void* buffer, PA_PictureInfo* info);
// The picture's handle or null; `info` is filled (or cleared, on another kind) in every case.
PA_Handle PA_GetPictureHandleVariable(const PA_Variable& variable, PA_PictureInfo* info);
double PA_GetRealVariable(const PA_Variable& variable);
int32_t PA_GetLongintVariable(const PA_Variable& variable);
int32_t PA_GetTimeVariable(const PA_Variable& variable);
void PA_GetDateVariable(const PA_Variable& variable, int16_t* day, int16_t* month, int16_t* year);
uint8_t PA_GetBooleanVariable(const PA_Variable& variable);

// Setters store the kind and the value; no handle already in the record is released.
void PA_SetStringVariable(PA_Variable* variable, const char* string);
// The same, but the 16-bit size field records the string's byte length (as a method argument
// carries it) instead of the 256 of a string variable.
void PA_SetStringArgument(PA_Variable* variable, const char* string);
// False, the record untouched, when the host cannot make a text of the bytes. Null bytes give
// a text with a null handle.
bool PA_SetTextVariable(PA_Variable* variable, const char* bytes, int32_t length);
// Inline: a fetch sets one of these for every bound variable.
inline void PA_SetRealVariable(PA_Variable* variable, double value) {
  variable->kind = kindReal;
  variable->u.real = value;
}
inline void PA_SetLongintVariable(PA_Variable* variable, int32_t value) {
  variable->kind = kindLongint;
  variable->u.longint = value;
}
inline void PA_SetTimeVariable(PA_Variable* variable, int32_t value) {
  variable->kind = kindTime;
  variable->u.longint = value;
}
inline void PA_SetDateVariable(PA_Variable* variable, int16_t day, int16_t month, int16_t year) {
  variable->kind = kindDate;
  variable->u.date.day = day;
  variable->u.date.month = month;
  variable->u.date.year = year;
}
inline void PA_SetBooleanVariable(PA_Variable* variable, uint8_t value) {
  variable->kind = kindBoolean;
  variable->u.boolean = value;
}
