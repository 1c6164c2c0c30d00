// Host variables: read and written whole by name, created and inspected here.
#include "hostapi/variables.h"

#include <cstring>

#include "hostapi/convert.h"
#include "hostapi/handles.h"
#include "hostapi/hostcall.h"

namespace {

constexpr uint8_t kInterprocessByte = 0xD7;  // the host's character set

// Puts a variable name into the call record: the bytes unconverted in a compiled database, the
// host's form of the string in an interpreted one. False when the name cannot reach the host as it
// stands. Converted, it would become another name (a character the host's set lacks turns '?'),
// and the host would read or write that other variable.
bool PutVariableName(const char* name, HostCallBlock& block) {
  if (name == nullptr) name = "";
  if (PA_IsCompiled() == 1) {
    std::size_t length = std::strlen(name);
    if (length > 255) length = 255;  // the length is one byte
    block.name[0] = static_cast<uint8_t>(length);
    std::memcpy(block.name + 1, name, length);
    return true;
  }
  FromUserString(name, block.name);
  char back[256] = {0};
  ToUserString(block.name, back);
  return std::strncmp(back, name, 255) == 0;
}

// Reads or writes the variable whose host name the call record holds; an interprocess prefix
// is removed and chooses the interprocess variables, as `interprocess` does.
void CallVariable(HostCallBlock& block, bool interprocess, bool write) {
  if (StripInterprocessVariableName(block.name) != 0) interprocess = true;
  const int32_t selector = write ? (interprocess ? kSelWriteInterprocess : kSelWriteVariable)
                                 : (interprocess ? kSelReadInterprocess : kSelReadVariable);
  CallHost(selector, block);
  sErrorCode = block.error;
}

// Uncleared: the variable services read the name, the record's address and the flag, set by the
// callers and here.
HostCallBlock VariableCall(const PA_Variable* value, uint8_t flag) {
  HostCallBlock block;
  block.handle = reinterpret_cast<intptr_t>(value);
  block.error = 0;
  block.flag = flag;
  return block;
}

void PutHostName(const uint8_t* hostName, HostCallBlock& block) {
  const uint8_t length = hostName != nullptr ? hostName[0] : 0;
  block.name[0] = length;
  if (length > 0) std::memcpy(block.name + 1, hostName + 1, length);
}

// Fills an element block that PA_CreateVariable has just made: lock, write, unlock. When the lock
// gives no address the block stays unfilled, and the handle is stored all the same.
template <typename Fill>
void FillBlock(PA_Handle handle, Fill fill) {
  if (handle == nullptr) return;
  char* bytes = PA_LockHandle(handle);
  if (bytes != nullptr) fill(bytes);
  PA_UnlockHandle(handle);
}

// An array head with count 0 and a new element block of `size` bytes filled by `fill`.
template <typename Fill>
void CreateArray(PA_Variable& variable, int32_t size, Fill fill) {
  variable.u.array.count = 0;
  variable.u.array.value = 0;
  PA_Handle elements = PA_NewHandle(size);
  FillBlock(elements, fill);
  variable.u.array.elements = elements;
}

}  // namespace

int32_t PA_IsCompiled() {
  HostCallBlock block;  // the service takes nothing
  block.param1 = 0;     // read back: a host that answers nothing runs interpreted
  CallHost(kSelRunFlags, block);
  sErrorCode = 0;
  const auto flags = static_cast<uint32_t>(block.param1);  // the low 32 bits
  return (flags & kRunFlagCompiled) != 0 ? 1 : 0;
}

int32_t StripInterprocessVariableName(uint8_t* name) {
  if (name == nullptr) return 0;
  const uint8_t length = name[0];
  int32_t prefix = 0;
  if (length >= 2 && name[1] == kInterprocessByte)
    prefix = 1;
  else if (length >= 3 && name[1] == '<' && name[2] == '>')
    prefix = 2;
  if (prefix != 0) {
    const uint8_t rest = static_cast<uint8_t>(length - prefix);
    std::memmove(name + 1, name + 1 + prefix, rest);
    name[0] = rest;
  }
  return prefix;
}

PA_Variable PA_GetVariable(const char* name) {
  PA_Variable result = UnfilledVariable();
  HostCallBlock block = VariableCall(&result, 0);
  if (!PutVariableName(name, block)) {
    result.kind = kindUndefined;
    sErrorCode = kNameNotInHostSet;
    return result;
  }
  CallVariable(block, false, false);
  return result;
}

void PA_SetVariable(const char* name, PA_Variable value, uint8_t flag) {
  HostCallBlock block = VariableCall(&value, flag);
  if (!PutVariableName(name, block)) {
    sErrorCode = kNameNotInHostSet;
    return;
  }
  CallVariable(block, false, true);
}

PA_Variable PA_GetVariableByHostName(const uint8_t* hostName, bool interprocess) {
  PA_Variable result = UnfilledVariable();
  HostCallBlock block = VariableCall(&result, 0);
  PutHostName(hostName, block);
  CallVariable(block, interprocess, false);
  return result;
}

void PA_SetVariableByHostName(const uint8_t* hostName, bool interprocess, const PA_Variable& value,
                              uint8_t flag) {
  HostCallBlock block = VariableCall(&value, flag);
  PutHostName(hostName, block);
  CallVariable(block, interprocess, true);
}

PA_Variable PA_CreateVariable(int32_t kind, int16_t stringSize) {
  // The bytes that a kind does not use are cleared: nothing reads them, and a record that is the
  // same each time is easier to check.
  PA_Variable variable{};
  variable.kind = static_cast<uint8_t>(kind);
  switch (kind) {
    case kindReal:
      variable.u.real = 0.0;
      break;
    case kindText:
      variable.u.text.length = 0;
      variable.u.text.handle = PA_NewHandle(0);
      break;
    case kindDate:
      variable.u.date.day = 0;
      variable.u.date.month = 0;
      variable.u.date.year = 0;
      break;
    case kindBoolean:
    case kindLongint:
    case kindTime:
      variable.u.longint = 0;
      break;
    case kindPicture:
    case kindBlob:
      variable.u.picture.value = 0;
      variable.u.picture.handle = PA_NewHandle(0);
      break;
    case kindArrayReal:
      CreateArray(variable, 8, [](char* bytes) {
        const double zero = 0.0;
        std::memcpy(bytes, &zero, sizeof zero);
      });
      break;
    case kindArrayInteger:
    case kindArrayBoolean:
      CreateArray(variable, 2, [](char* bytes) { std::memset(bytes, 0, 2); });
      break;
    case kindArrayLongint:
      CreateArray(variable, 4, [](char* bytes) { std::memset(bytes, 0, 4); });
      break;
    case kindArrayDate:
      CreateArray(variable, 6, [](char* bytes) { std::memset(bytes, 0, 6); });
      break;
    case kindArrayText:
      CreateArray(variable, static_cast<int32_t>(sizeof(TextElement)), [](char* bytes) {
        // The element's own text is made only once its block can hold it, so that it never leaks.
        const TextElement element{0, PA_NewHandle(0)};
        std::memcpy(bytes, &element, sizeof element);
      });
      break;
    case kindArrayPicture:
      CreateArray(variable, static_cast<int32_t>(sizeof(PA_Handle)), [](char* bytes) {
        const PA_Handle picture = PA_NewHandle(0);
        std::memcpy(bytes, &picture, sizeof picture);
      });
      break;
    case kindArrayString: {
      // The block starts with the elements' string size, then element 0, an empty string.
      const int32_t size = stringSize + 2;
      CreateArray(variable, size, [stringSize, size](char* bytes) {
        // A size below 1 leaves no room for element 0: write only what the block holds.
        if (size > 0) std::memset(bytes, 0, static_cast<std::size_t>(size));
        if (size >= 2) std::memcpy(bytes, &stringSize, sizeof stringSize);
      });
      break;
    }
    case kindString:
      variable.u.string.size = stringSize;
      variable.u.string.chars[0] = 0;
      break;
    default:
      break;  // only the kind
  }
  return variable;
}

void PA_ClearVariable(void* variable) {
  HostCallBlock block = NewCallBlock();
  block.param1 = reinterpret_cast<intptr_t>(variable);
  CallHost(kSelClearVariable, block);
  sErrorCode = 0;
}

int32_t PA_GetVariableKind(const PA_Variable& variable) {
  return static_cast<int8_t>(variable.kind);
}

void PA_GetStringVariable(const PA_Variable& variable, char* buffer) {
  if (variable.kind != kindString || buffer == nullptr) return;
  ToUserString(variable.u.string.chars, buffer);
}

int32_t PA_GetTextVariable(const PA_Variable& variable, char* buffer) {
  if (variable.kind != kindText) return 0;
  return ToUserText(variable.u.text.handle, buffer);
}

int32_t PA_GetBlobVariable(const PA_Variable& variable, void* buffer) {
  if (variable.kind != kindBlob) return 0;
  return ToUserData(variable.u.picture.handle, buffer);
}

PA_Handle PA_GetBlobHandleVariable(const PA_Variable& variable) {
  if (variable.kind != kindBlob) return nullptr;
  return variable.u.picture.handle;
}

int32_t PA_GetPictureVariable(const PA_Variable& variable, void* buffer, PA_PictureInfo* info) {
  if (variable.kind != kindPicture) return 0;
  return ToUserPicture(variable.u.picture.handle, buffer, info);
}

PA_Handle PA_GetPictureHandleVariable(const PA_Variable& variable, PA_PictureInfo* info) {
  PA_Handle picture = variable.kind == kindPicture ? variable.u.picture.handle : nullptr;
  GetPictureInfo(picture, info);
  return picture;
}

double PA_GetRealVariable(const PA_Variable& variable) {
  return variable.kind == kindReal ? variable.u.real : 0.0;
}

int32_t PA_GetLongintVariable(const PA_Variable& variable) {
  return variable.kind == kindLongint ? variable.u.longint : 0;
}

int32_t PA_GetTimeVariable(const PA_Variable& variable) {
  return variable.kind == kindTime ? variable.u.longint : 0;
}

void PA_GetDateVariable(const PA_Variable& variable, int16_t* day, int16_t* month, int16_t* year) {
  if (variable.kind != kindDate) return;
  if (day != nullptr) *day = variable.u.date.day;
  if (month != nullptr) *month = variable.u.date.month;
  if (year != nullptr) *year = variable.u.date.year;
}

uint8_t PA_GetBooleanVariable(const PA_Variable& variable) {
  return variable.kind == kindBoolean ? variable.u.boolean : 0;
}

void PA_SetStringVariable(PA_Variable* variable, const char* string) {
  variable->kind = kindString;
  variable->u.string.size = 256;
  FromUserString(string != nullptr ? string : "", variable->u.string.chars);
}

void PA_SetStringArgument(PA_Variable* variable, const char* string) {
  PA_SetStringVariable(variable, string);
  variable->u.string.size = variable->u.string.chars[0];
}

bool PA_SetTextVariable(PA_Variable* variable, const char* bytes, int32_t length) {
  PA_Handle text = FromUserText(bytes, &length);
  // The host could not store the text: the record keeps its old value rather than an empty one.
  if (text == nullptr && bytes != nullptr) return false;
  variable->kind = kindText;
  variable->u.text.handle = text;
  variable->u.text.length = static_cast<int16_t>(PA_GetHandleSize(text));
  return true;
}
