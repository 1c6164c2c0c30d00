// Fields of the current record of a host table, read and written by table and field number.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

// Each output may be null; the host is asked in every case.
void PA_GetFieldProperties(int16_t table, int16_t field, int32_t* kind, int16_t* out2,
                           uint8_t* out3, int32_t* out4);

void PA_GetStringField(int16_t table, int16_t field, char* buffer);
int32_t PA_GetTextField(int16_t table, int16_t field, char* buffer);
int32_t PA_GetBlobField(int16_t table, int16_t field, void* buffer);
int32_t PA_GetPictureField(int16_t table, int16_t field, void* buffer, PA_PictureInfo* info);
double PA_GetRealField(int16_t table, int16_t field);
int32_t PA_GetLongintField(int16_t table, int16_t field);
int32_t PA_GetTimeField(int16_t table, int16_t field);
int16_t PA_GetIntegerField(int16_t table, int16_t field);
void PA_GetDateField(int16_t table, int16_t field, int16_t* day, int16_t* month, int16_t* year);
uint8_t PA_GetBooleanField(int16_t table, int16_t field);

// False when the string was cut to the 81 characters of the call record's area.
bool PA_SetStringField(int16_t table, int16_t field, const char* string);
// False, and nothing written, when the host cannot make the value's handle from the bytes.
bool PA_SetTextField(int16_t table, int16_t field, const char* bytes, int32_t length);
bool PA_SetBlobField(int16_t table, int16_t field, const void* bytes, int32_t length);
bool PA_SetPictureField(int16_t table, int16_t field, const void* bytes, int32_t length,
                        PA_PictureInfo info);
void PA_SetRealField(int16_t table, int16_t field, double value);
void PA_SetLongintField(int16_t table, int16_t field, int32_t value);
void PA_SetTimeField(int16_t table, int16_t field, int32_t value);
void PA_SetIntegerField(int16_t table, int16_t field, int16_t value);
void PA_SetDateField(int16_t table, int16_t field, int16_t day, int16_t month, int16_t year);
void PA_SetBooleanField(int16_t table, int16_t field, uint8_t value);
