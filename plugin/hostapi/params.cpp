/*
 * Moves values between the host's parameter entries and the plug-in's own memory. Longs and text
 * records are copied with memcpy, since packed host records need not be aligned; string and text
 * contents go through the conversion functions. A text setter rewrites the whole record.
 */
#include "hostapi/params.h"

#include <cstring>

#include "hostapi/convert.h"
#include "hostapi/handles.h"

namespace {

void* Parameter(PluginBlock* block, int16_t index) { return block->fParameters[index - 1]; }

TextParameter ReadText(PluginBlock* block, int16_t index) {
  TextParameter text;
  std::memcpy(&text, Parameter(block, index), sizeof text);
  return text;
}

}  // namespace

int32_t PA_GetLongParameter(PluginBlock* block, int16_t index) {
  int32_t value;
  std::memcpy(&value, Parameter(block, index), sizeof value);
  return value;
}

void PA_SetLongParameter(PluginBlock* block, int16_t index, int32_t value) {
  std::memcpy(Parameter(block, index), &value, sizeof value);
}

void PA_GetStringParameter(PluginBlock* block, int16_t index, char* buffer) {
  ToUserString(static_cast<const uint8_t*>(Parameter(block, index)), buffer);
}

void PA_GetHostStringParameter(PluginBlock* block, int16_t index, uint8_t* area) {
  const auto* string = static_cast<const uint8_t*>(Parameter(block, index));
  area[0] = string[0];
  // The length byte is at most 255, so prefix and characters fit in 256 bytes; "abc" copies 3 and
  // leaves the rest of the area untouched.
  std::memcpy(area + 1, string + 1, string[0]);
}

void PA_SetStringParameter(PluginBlock* block, int16_t index, const char* string) {
  FromUserString(string, static_cast<uint8_t*>(Parameter(block, index)));
}

int32_t PA_GetTextParameter(PluginBlock* block, int16_t index, char* buffer) {
  return ToUserText(ReadText(block, index).handle, buffer);
}

bool PA_SetTextParameter(PluginBlock* block, int16_t index, const char* bytes, int32_t length) {
  TextParameter text = ReadText(block, index);
  if (text.handle != nullptr) PA_DisposeHandle(text.handle);
  text.handle = FromUserText(bytes, &length);
  // A null handle is a failure only when bytes were given; null `bytes` may yield one.
  const bool made = text.handle != nullptr || bytes == nullptr;
  text.length = made ? static_cast<int16_t>(length) : int16_t{0};
  // Stored on failure too: the entry must not keep a handle disposed above.
  std::memcpy(Parameter(block, index), &text, sizeof text);
  return made;
}

void PA_ReturnLong(PluginBlock* block, int32_t value) {
  // Without a result slot the value is dropped.
  if (block->fResult != nullptr) std::memcpy(block->fResult, &value, sizeof value);
}
