#include "hostapi/fields.h"

#include "hostapi/convert.h"
#include "hostapi/handles.h"
#include "hostapi/hostcall.h"

namespace {

// A call record for one field. It starts zero-filled, so a value field the host does not fill
// reads as 0 (the handles at 266 and at the value's own slot included).
HostCallBlock FieldCall(int16_t table, int16_t field) {
  HostCallBlock block = NewCallBlock();
  block.tableNumber = table;
  block.fieldNumber = field;
  block.handle = 0;
  block.error = 0;
  return block;
}

HostCallBlock ReadField(int16_t table, int16_t field) {
  HostCallBlock block = FieldCall(table, field);
  CallHost(kSelReadField, block);
  sErrorCode = block.error;
  return block;
}

void WriteField(HostCallBlock& block) {
  CallHost(kSelWriteField, block);
  sErrorCode = block.error;
}

PA_Handle ValueHandle(const HostCallBlock& block) {
  return reinterpret_cast<PA_Handle>(block.valueHandle);
}

}  // namespace

void PA_GetFieldProperties(int16_t table, int16_t field, int32_t* kind, int16_t* out2,
                           uint8_t* out3, int32_t* out4) {
  HostCallBlock block = FieldCall(table, field);
  // The host may answer in fewer bits than a slot holds; only those bits are read back.
  block.param1 = -1;
  block.param2 = 0;
  block.param3 = 0;
  block.param4 = 0;
  CallHost(kSelFieldProperties, block);
  sErrorCode = block.error;
  if (kind != nullptr) *kind = static_cast<int16_t>(block.param1 & 0xFFFF);
  if (out2 != nullptr) *out2 = static_cast<int16_t>(block.param2 & 0xFFFF);
  if (out3 != nullptr) *out3 = static_cast<uint8_t>(block.param3 & 0xFF);
  if (out4 != nullptr) *out4 = static_cast<int32_t>(block.param4 & 0xFFFFFFFF);
}

void PA_GetStringField(int16_t table, int16_t field, char* buffer) {
  const HostCallBlock block = ReadField(table, field);
  if (buffer == nullptr) return;
  if (block.error == 0)
    ToUserString(block.string, buffer);
  else
    buffer[0] = '\0';
}

int32_t PA_GetTextField(int16_t table, int16_t field, char* buffer) {
  const HostCallBlock block = ReadField(table, field);
  if (block.error != 0) return 0;
  // The text's handle stays the field's. Its bytes are copied into a handle of our own, converted
  // from there, and that handle is released before returning.
  const int32_t length = block.textLength;
  PA_Handle copy = PA_NewHandle(length);
  if (copy == nullptr) return 0;
  char* bytes = PA_LockHandle(copy);
  int32_t n = 0;
  if (bytes != nullptr) {
    const PA_Handle text = ValueHandle(block);
    if (text != nullptr) PA_MoveBlock(*text, bytes, length);
    n = ToUserText(copy, buffer);
  }
  PA_UnlockHandle(copy);
  PA_DisposeHandle(copy);
  return n;
}

int32_t PA_GetBlobField(int16_t table, int16_t field, void* buffer) {
  const HostCallBlock block = ReadField(table, field);
  return block.error != 0 ? 0 : ToUserData(ValueHandle(block), buffer);
}

int32_t PA_GetPictureField(int16_t table, int16_t field, void* buffer, PA_PictureInfo* info) {
  const HostCallBlock block = ReadField(table, field);
  return block.error != 0 ? 0 : ToUserPicture(ValueHandle(block), buffer, info);
}

double PA_GetRealField(int16_t table, int16_t field) { return ReadField(table, field).real; }

int32_t PA_GetLongintField(int16_t table, int16_t field) {
  return ReadField(table, field).longint;
}

int32_t PA_GetTimeField(int16_t table, int16_t field) { return ReadField(table, field).longint; }

int16_t PA_GetIntegerField(int16_t table, int16_t field) {
  return ReadField(table, field).integer;
}

void PA_GetDateField(int16_t table, int16_t field, int16_t* day, int16_t* month, int16_t* year) {
  const HostCallBlock block = ReadField(table, field);
  if (day != nullptr) *day = block.day;
  if (month != nullptr) *month = block.month;
  if (year != nullptr) *year = block.year;
}

uint8_t PA_GetBooleanField(int16_t table, int16_t field) {
  return static_cast<uint8_t>(ReadField(table, field).integer & 0xFF);
}

bool PA_SetStringField(int16_t table, int16_t field, const char* string) {
  HostCallBlock block = FieldCall(table, field);
  // The area holds 81 characters: a longer string is cut to them rather than written past it.
  const bool whole = FromUserStringInto(string, block.string, sizeof block.string);
  WriteField(block);
  return whole;
}

// The handle made for a text, BLOB or picture passes to the host with the write. When the host
// cannot make it, nothing is written: the field keeps its old value rather than become empty.
bool PA_SetTextField(int16_t table, int16_t field, const char* bytes, int32_t length) {
  HostCallBlock block = FieldCall(table, field);
  const PA_Handle text = FromUserText(bytes, &length);
  if (text == nullptr && bytes != nullptr) return false;
  block.valueHandle = reinterpret_cast<intptr_t>(text);
  block.textLength = static_cast<int16_t>(PA_GetHandleSize(text));
  WriteField(block);
  return true;
}

bool PA_SetBlobField(int16_t table, int16_t field, const void* bytes, int32_t length) {
  HostCallBlock block = FieldCall(table, field);
  const PA_Handle data = FromUserData(bytes, length);
  if (data == nullptr && bytes != nullptr) return false;
  block.valueHandle = reinterpret_cast<intptr_t>(data);
  block.textLength = -1;
  WriteField(block);
  return true;
}

bool PA_SetPictureField(int16_t table, int16_t field, const void* bytes, int32_t length,
                        PA_PictureInfo info) {
  HostCallBlock block = FieldCall(table, field);
  const PA_Handle picture = FromUserPicture(bytes, length, info);
  if (picture == nullptr && bytes != nullptr) return false;
  block.textLength = -1;
  block.valueHandle = reinterpret_cast<intptr_t>(picture);
  WriteField(block);
  return true;
}

void PA_SetRealField(int16_t table, int16_t field, double value) {
  HostCallBlock block = FieldCall(table, field);
  block.real = value;
  WriteField(block);
}

void PA_SetLongintField(int16_t table, int16_t field, int32_t value) {
  HostCallBlock block = FieldCall(table, field);
  block.longint = value;
  WriteField(block);
}

void PA_SetTimeField(int16_t table, int16_t field, int32_t value) {
  PA_SetLongintField(table, field, value);
}

void PA_SetIntegerField(int16_t table, int16_t field, int16_t value) {
  HostCallBlock block = FieldCall(table, field);
  block.integer = value;
  WriteField(block);
}

void PA_SetDateField(int16_t table, int16_t field, int16_t day, int16_t month, int16_t year) {
  HostCallBlock block = FieldCall(table, field);
  block.day = day;
  block.month = month;
  block.year = year;
  WriteField(block);
}

void PA_SetBooleanField(int16_t table, int16_t field, uint8_t value) {
  // Widened with its sign: 0xFF goes to the host as -1.
  PA_SetIntegerField(table, field, static_cast<int8_t>(value));
}
