/*
 * Builds pointer blocks and presents them as a command's parameter. One builder fills a block from
 * a name, the other from table and field numbers; the other pointer functions only supply
 * constants. PointerParameter copies the given block, asks the variable store whether the database
 * is compiled, and leaves the matching address in entry_.
 */
#include "pointers.h"

#include <cstring>
#include <stdexcept>

#include "charset.h"
#include "variable_store.h"

namespace host {
namespace {

constexpr std::size_t kNameMax = sizeof(PointerBlock{}.u.name) - 1;

PointerBlock Named(const std::string& name, uint8_t scope, int32_t index) {
  PointerBlock pointer{};
  pointer.pointerClass = 1;
  pointer.scope = scope;
  std::string bytes = Utf8ToHost(name);
  // Cut before the length byte is written: the copy below takes every remaining byte and has no
  // bound of its own.
  CutHostBytes(bytes, kNameMax);
  pointer.u.name[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(pointer.u.name + 1, bytes.data(), bytes.size());
  pointer.index = index;
  return pointer;
}

}  // namespace

PointerBlock VariablePointer(const std::string& name, int32_t index) {
  return Named(name, 0, index);
}

PointerBlock InterprocessPointer(const std::string& name, int32_t index) {
  return Named(name, 2, index);
}

PointerBlock TablePointer(int16_t table) { return FieldPointer(table, 0); }

PointerBlock FieldPointer(int16_t table, int16_t field) {
  PointerBlock pointer{};
  pointer.pointerClass = 0;
  pointer.u.tableField.table = table;
  pointer.u.tableField.field = field;
  return pointer;
}

PointerParameter::PointerParameter(EmulatedHost& host, const PointerBlock* pointer)
    : handles_(host.Handles()) {
  if (pointer != nullptr) pointer_ = *pointer;
  record_.kind = kindUndefined;
  record_.carried = 0;
  record_.u.pointer = nullptr;
  if (!host.Variables().Compiled()) {
    // This entry points into the object itself, so the PointerParameter must outlive the call that
    // uses it.
    entry_ = pointer != nullptr ? &pointer_ : nullptr;
    return;
  }
  record_ = PA_Variable{};
  record_.kind = kindPointer;
  if (pointer != nullptr) {
    block_ = handles_.New(static_cast<int32_t>(sizeof pointer_));
    // A throw here skips the destructor, which loses nothing: no block was obtained.
    if (block_ == nullptr) throw std::runtime_error("the handle store refused a pointer block");
    std::memcpy(*block_, &pointer_, sizeof pointer_);
  }
  record_.u.pointer = block_;
  entry_ = &record_;
}

PointerParameter::~PointerParameter() {
  // An interpreted database's parameter holds no block: nothing to ask the store.
  if (block_ != nullptr) handles_.Dispose(block_);
}

}  // namespace host
