// Host pointers: the PointerBlock a command receives for a variable, an array element, a table
// or a field, and its decoded form kept by the binding code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostapi/records.h"

// What PA_GetPointerKind reports.
enum PointerKind : int32_t {
  kPointerNone = -1,
  kPointerVariable = 0,
  kPointerTable = 1,
  kPointerField = 2,
};

// The pointer parameter's PointerBlock (the host's memory), or null. In a compiled database it
// lies in an unlocked block that any host call may move. Read it before the next host call, or use
// a PointerParameterCopy.
PointerBlock* PA_GetPointerParameter(PluginBlock* block, int16_t index);

// A pointer parameter copied into the plug-in's memory as the command receives it, so the host
// calls a command makes cannot move it. Get() is null for a nil pointer. For pointers a command
// only reads: one it rewrites is the host's own (PA_GetPointerParameter).
class PointerParameterCopy {
 public:
  PointerParameterCopy(PluginBlock* block, int16_t index);
  PointerBlock* Get() { return present_ ? &copy_ : nullptr; }

 private:
  PointerBlock copy_{};
  bool present_ = false;
};
int32_t PA_GetPointerKind(const PointerBlock* pointer);
// Table and field numbers of a table or field pointer, else 0 and 0; each output may be null.
void PA_GetPointerTableField(const PointerBlock* pointer, int16_t* table, int16_t* field);
// The designated variable's value (kindUndefined for a pointer that designates none); `index`
// (may be null) receives the element index held in the pointer.
PA_Variable PA_GetPointerVariable(const PointerBlock* pointer, int32_t* index);

// The variable name a pointer holds, in the host's bytes as they stand (no conversion, no prefix
// removed), NUL-terminated in `name`, which holds `capacity` bytes; empty for any other pointer.
void PA_GetPointerName(const PointerBlock* pointer, char* name, std::size_t capacity);
// The pointer's scope byte (2 = interprocess); 0 for a null pointer.
uint8_t PA_GetPointerScope(const PointerBlock* pointer);
// The same read into a record the caller holds (PA_GetPointerVariable's value, its index aside).
void PA_ReadPointerVariable(const PointerBlock* pointer, PA_Variable& value);

// Bytes of a pointer's name area: a length byte and at most 31 characters.
constexpr std::size_t kPointerNameBytes = sizeof(PointerBlock{}.u.name);
// What a variable pointer designates its variable by: its scope byte and its name area, as the
// pointer holds them. Pointers with equal designations read the same variable.
struct PointerDesignation {
  uint8_t scope;
  uint8_t name[kPointerNameBytes];
  bool operator==(const PointerDesignation& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }
};
// Copies a variable pointer's designation; false, copying nothing, for any other pointer.
bool PA_GetPointerDesignation(const PointerBlock* pointer, PointerDesignation& designation);
// The name a variable's transfers reach it by: PA_GetPointerName's bytes up to the first NUL,
// length-prefixed in `hostName`. True when a read by that name (PA_GetVariableByHostName, in the
// designation's scope) reaches the variable that PA_GetPointerVariable reads through the pointer:
// nothing cut, no interprocess prefix for the read by name to take off.
bool PA_GetDesignationHostName(const PointerDesignation& designation,
                               uint8_t (&hostName)[kPointerNameBytes]);

// Rewrite a pointer record so that it designates a whole variable (its name in the host's bytes,
// cut at the 31 characters the record holds; element index -1) or a field of a table.
void PA_SetPointerVariable(PointerBlock* pointer, const char* hostName, uint8_t scope);
void PA_SetPointerField(PointerBlock* pointer, int16_t table, int16_t field);

// The decoded form of one host pointer, filled when a binding validates it. Starts zero-filled.
struct PointerStruct {
  enum Kind : int32_t { kVariable = 0, kField = 1, kUnusable = 2 };
  int32_t kind;
  union {
    char name[51];  // the variable's name, NUL-terminated (host names have at most 31 characters)
    struct {
      int16_t table;
      int16_t field;
      int32_t fieldKind;  // PA_FieldKind
    } field;
  } target;
  PA_Variable value;  // as read when the pointer was validated
  int32_t variableKind;
  uint8_t scope;      // copy of the PointerBlock's scope byte
  int32_t errorCode;  // 0 = none
  char errorMessage[256];
};
