// A command's parameters and result, as the host lays them out in the PluginBlock. Indices count
// from 1. The host guarantees that the list matches the command's declaration, so neither index
// nor type is checked here. Each command reads its parameters in their declared types.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

int32_t PA_GetLongParameter(PluginBlock* block, int16_t index);
void PA_SetLongParameter(PluginBlock* block, int16_t index, int32_t value);
// Into a 256-byte buffer.
void PA_GetStringParameter(PluginBlock* block, int16_t index, char* buffer);
// The string as the host holds it (length-prefixed, the host's characters), into a 256-byte area.
void PA_GetHostStringParameter(PluginBlock* block, int16_t index, uint8_t* area);
void PA_SetStringParameter(PluginBlock* block, int16_t index, const char* string);
// The text's byte count; the bytes go to `buffer` unless it is null. No terminator is added.
int32_t PA_GetTextParameter(PluginBlock* block, int16_t index, char* buffer);
// Replaces the text: releases the handle the record held, stores a new one made from the bytes.
// False when the host could not make it: the parameter is then left empty.
bool PA_SetTextParameter(PluginBlock* block, int16_t index, const char* bytes, int32_t length);
void PA_ReturnLong(PluginBlock* block, int32_t value);
