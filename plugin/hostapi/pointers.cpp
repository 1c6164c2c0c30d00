#include "hostapi/pointers.h"

#include <cstring>

#include "hostapi/hostcall.h"
#include "hostapi/variables.h"

namespace {

constexpr uint8_t kClassTableOrField = 0;
constexpr uint8_t kClassVariable = 1;
constexpr uint8_t kScopeInterprocess = 2;
// The pointer's name area holds a length byte and at most 31 characters.
constexpr std::size_t kPointerNameMax = kPointerNameBytes - 1;

}  // namespace

PointerBlock* PA_GetPointerParameter(PluginBlock* block, int16_t index) {
  void* entry = block->fParameters[index - 1];
  if (PA_IsCompiled() == 0) return static_cast<PointerBlock*>(entry);
  // Compiled, the entry is a value record of kind pointer whose handle holds the PointerBlock.
  PA_Variable record;
  std::memcpy(&record, entry, sizeof record.kind + sizeof record.carried + sizeof(PA_Handle));
  const PA_Handle handle = record.u.pointer;
  if (record.kind != kindPointer || handle == nullptr) return nullptr;
  return reinterpret_cast<PointerBlock*>(*handle);
}

PointerParameterCopy::PointerParameterCopy(PluginBlock* block, int16_t index) {
  // No host call between finding the record and copying it.
  if (const PointerBlock* pointer = PA_GetPointerParameter(block, index)) {
    std::memcpy(&copy_, pointer, sizeof copy_);
    present_ = true;
  }
}

int32_t PA_GetPointerKind(const PointerBlock* pointer) {
  if (pointer == nullptr) return kPointerNone;
  if (pointer->pointerClass == kClassVariable) return kPointerVariable;
  return pointer->u.tableField.field != 0 ? kPointerField : kPointerTable;
}

void PA_GetPointerTableField(const PointerBlock* pointer, int16_t* table, int16_t* field) {
  const bool decoded = pointer != nullptr && pointer->pointerClass == kClassTableOrField;
  if (table != nullptr) *table = decoded ? pointer->u.tableField.table : int16_t{0};
  if (field != nullptr) *field = decoded ? pointer->u.tableField.field : int16_t{0};
}

namespace {

void ReadPointerVariable(const PointerBlock* pointer, int32_t* index, PA_Variable& value) {
  sErrorCode = 0;
  if (index != nullptr) *index = 0;
  value.kind = 0;
  value.carried = 0;
  if (pointer == nullptr || pointer->pointerClass != kClassVariable) {
    value.kind = kindUndefined;
    return;
  }
  // The name goes to the host as the pointer holds it: no prefix removed, no conversion. A length
  // byte beyond the area is not followed out of the pointer. The record is uncleared: the service
  // reads the name and the value's address. The whole area is copied, in one fixed-size copy.
  HostCallBlock block;
  std::size_t length = pointer->u.name[0];
  if (length > kPointerNameMax) length = kPointerNameMax;
  std::memcpy(block.name + 1, pointer->u.name + 1, kPointerNameMax);
  block.name[0] = static_cast<uint8_t>(length);
  block.handle = reinterpret_cast<intptr_t>(&value);
  block.error = 0;
  // Read before the call: a compiled database's pointer lies in an unlocked block, which the
  // host may move meanwhile.
  const int32_t elementIndex = pointer->index;
  CallHost(pointer->scope == kScopeInterprocess ? kSelReadInterprocess : kSelReadVariable, block);
  if (index != nullptr) *index = elementIndex;
  sErrorCode = block.error;
}

}  // namespace

PA_Variable PA_GetPointerVariable(const PointerBlock* pointer, int32_t* index) {
  PA_Variable value;
  ReadPointerVariable(pointer, index, value);
  return value;
}

void PA_ReadPointerVariable(const PointerBlock* pointer, PA_Variable& value) {
  ReadPointerVariable(pointer, nullptr, value);
}

void PA_GetPointerName(const PointerBlock* pointer, char* name, std::size_t capacity) {
  if (name == nullptr || capacity == 0) return;
  name[0] = '\0';
  if (pointer == nullptr || pointer->pointerClass != kClassVariable) return;
  std::size_t length = pointer->u.name[0];
  if (length > kPointerNameMax) length = kPointerNameMax;
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(name, pointer->u.name + 1, length);
  name[length] = '\0';
}

bool PA_GetPointerDesignation(const PointerBlock* pointer, PointerDesignation& designation) {
  if (pointer == nullptr || pointer->pointerClass != kClassVariable) return false;
  designation.scope = pointer->scope;
  std::memcpy(designation.name, pointer->u.name, sizeof designation.name);
  return true;
}

bool PA_GetDesignationHostName(const PointerDesignation& designation,
                               uint8_t (&hostName)[kPointerNameBytes]) {
  std::size_t length = designation.name[0];
  if (length > kPointerNameMax) length = kPointerNameMax;
  std::memcpy(hostName, designation.name, kPointerNameBytes);
  std::size_t kept = 0;
  while (kept < length && hostName[1 + kept] != 0) ++kept;
  hostName[0] = static_cast<uint8_t>(kept);
  if (kept != length) return false;
  uint8_t stripped[kPointerNameBytes];
  std::memcpy(stripped, hostName, sizeof stripped);
  return StripInterprocessVariableName(stripped) == 0;
}

uint8_t PA_GetPointerScope(const PointerBlock* pointer) {
  return pointer == nullptr ? uint8_t{0} : pointer->scope;
}

void PA_SetPointerVariable(PointerBlock* pointer, const char* hostName, uint8_t scope) {
  if (pointer == nullptr) return;
  pointer->pointerClass = kClassVariable;
  pointer->scope = scope;
  // The name field holds a length byte and at most 31 characters: a longer name is cut there
  // rather than written over the element index.
  const std::size_t capacity = sizeof pointer->u.name - 1;
  const std::size_t length = hostName == nullptr ? 0 : strnlen(hostName, capacity);
  pointer->u.name[0] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(pointer->u.name + 1, hostName, length);
  pointer->index = -1;
}

void PA_SetPointerField(PointerBlock* pointer, int16_t table, int16_t field) {
  if (pointer == nullptr) return;
  // Class 0 stands for tables and fields alike; the non-zero field number makes it a field.
  pointer->pointerClass = kClassTableOrField;
  pointer->u.tableField.field = field;
  pointer->u.tableField.table = table;
}
