/*
 * Answers the plug-in's variable calls from two name tables, one per scope. Read and Write are
 * each registered twice, with Scoped choosing the table, and look names up in the host's bytes;
 * Set, Get, Has and Remove convert from UTF-8 first. The tables own the handles in their values,
 * so a value is released before it is overwritten or erased, while reads hand out records that
 * still share the store's handles.
 */
#include "variable_store.h"

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "value_bytes.h"
#include "value_release.h"

namespace host {
namespace {

// The name of the call into `name`, at every variable call: a short name in two fixed moves.
void TakeName(const HostCallBlock& b, uint8_t (&name)[256]) {
  // Up to 31 characters and the length byte fit in 32 bytes. The fixed copy may bring along bytes
  // past the name, which LastName leaves out by going by the length byte.
  if (b.name[0] < 32)
    std::memcpy(name, b.name, 32);
  else
    std::memcpy(name, b.name, b.name[0] + 1u);
}

}  // namespace

// The host keeps `this` for the callbacks, and the destructor still uses the host's handle store,
// so the host must outlive this object.
VariableStore::VariableStore(EmulatedHost& host) : host_(host) {
  host_.Register(kSelReadVariable, &Scoped<&VariableStore::Read, &VariableStore::process_>, this);
  host_.Register(kSelReadInterprocess, &Scoped<&VariableStore::Read, &VariableStore::interprocess_>, this);
  host_.Register(kSelWriteVariable, &Scoped<&VariableStore::Write, &VariableStore::process_>, this);
  host_.Register(kSelWriteInterprocess, &Scoped<&VariableStore::Write, &VariableStore::interprocess_>, this);
  host_.Register<&VariableStore::ClearVariable>(kSelClearVariable, this);
  host_.Register<&VariableStore::RunFlags>(kSelRunFlags, this);
}

VariableStore::~VariableStore() { Clear(); }

void VariableStore::ClearVariable(HostCallBlock& b) {
  if (auto* address = reinterpret_cast<void*>(b.param1)) ClearValue(host_.Handles(), address);
}

void VariableStore::RunFlags(HostCallBlock& b) {
  // Bit 27 comes from compiled_ alone, whatever otherFlags_ holds there: other flags of 0xF in a
  // compiled database give 0x0800000F.
  const uint32_t flags = (otherFlags_ & ~kRunFlagCompiled) | (compiled_ ? kRunFlagCompiled : 0u);
  // A 32-bit word in a pointer-sized field: sign-extended.
  b.param1 = static_cast<intptr_t>(static_cast<int32_t>(flags));
}

void VariableStore::Clear() {
  for (Table* table : {&process_, &interprocess_}) {
    // Handles are released first, while the records that name them still exist.
    table->ForEach([this](const std::string&, PA_Variable& value) { ReleaseValue(host_.Handles(), value); });
    table->Clear();
  }
  compiled_ = false;
  otherFlags_ = 0;
  lastName_[0] = 0;
}

// The reference is to a member that the next call refills, so copy the string to keep an earlier
// name.
const std::string& VariableStore::LastName() const {
  lastNameText_.assign(reinterpret_cast<const char*>(lastName_ + 1), lastName_[0]);
  return lastNameText_;
}

std::vector<std::string> VariableStore::Names(bool interprocess) const {
  std::vector<std::string> names;
  TableFor(interprocess).ForEach(
      [&](const std::string& name, const PA_Variable&) { names.push_back(MacRomanToUtf8(name)); });
  std::sort(names.begin(), names.end());
  return names;
}

void VariableStore::Read(HostCallBlock& b, Table& table) {
  // Taken before the checks, so LastName also reports a call that is then refused.
  TakeName(b, lastName_);
  auto* out = reinterpret_cast<PA_Variable*>(b.handle);
  if (out == nullptr) {
    b.error = kHostError;
    return;
  }
  const Table::Key key = Table::OfHostString(b.name);
  if (const PA_Variable* value = table.Find(key)) {
    // Copies only the bytes the kind uses, so the rest of the caller's record keeps its old
    // content. An unknown name clears the whole record instead, and is not an error.
    CopyValue(*out, *value);
  } else {
    std::memset(out, 0, sizeof *out);
    out->kind = kindUndefined;
  }
  b.error = 0;
}

void VariableStore::Write(HostCallBlock& b, Table& table) {
  TakeName(b, lastName_);
  auto* in = reinterpret_cast<const PA_Variable*>(b.handle);
  if (in == nullptr) {
    b.error = kHostError;
    return;
  }
  // A text's length field is its handle's size: another value means the record was filled
  // wrongly, and the host refuses it (the handle stays the writer's).
  if (in->kind == kindText) {
    const PA_Handle text = in->u.text.handle;
    const int32_t size = text != nullptr ? host_.Handles().Size(text) : 0;
    // A null handle needs length 0. Larger sizes are compared in their low 16 bits: 70000 bytes
    // match a length of 4464.
    if (in->u.text.length != static_cast<int16_t>(size)) {
      b.error = kHostError;
      return;
    }
  }
  const Table::Key key = Table::OfHostString(b.name);
  if (PA_Variable* value = table.Find(key)) {
    // Must come before the copy, which overwrites the old handle. It is given the new value too,
    // so that a handle written back to its own variable stays alive.
    ReleaseReplaced(host_.Handles(), *value, *in);
    CopyValue(*value, *in);
  } else {
    CopyValue(table.Insert(key), *in);
  }
  b.error = 0;
}

void VariableStore::Set(const std::string& name, const PA_Variable& value, bool interprocess) {
  Table& table = TableFor(interprocess);
  const std::string key = Utf8ToHost(name);
  if (PA_Variable* old = table.Find(key)) ReleaseReplaced(host_.Handles(), *old, value);
  // Assigns the whole record and, unlike Write, does not check a text's length field.
  table.Insert(key) = value;
}

PA_Variable VariableStore::Get(const std::string& name, bool interprocess) const {
  const Table& table = TableFor(interprocess);
  if (const PA_Variable* value = table.Find(Utf8ToHost(name))) return *value;
  PA_Variable undefined{};
  undefined.kind = kindUndefined;
  return undefined;
}

bool VariableStore::Has(const std::string& name, bool interprocess) const {
  return TableFor(interprocess).Find(Utf8ToHost(name)) != nullptr;
}

void VariableStore::Remove(const std::string& name, bool interprocess) {
  Table& table = TableFor(interprocess);
  const std::string key = Utf8ToHost(name);
  PA_Variable* value = table.Find(key);
  if (value == nullptr) return;
  // Released before Erase, which needs only the name; afterwards `value` must not be used.
  ReleaseValue(host_.Handles(), *value);
  table.Erase(key);
}

}  // namespace host
