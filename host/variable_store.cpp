#include "variable_store.h"

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "value_release.h"

namespace host {
namespace {

// The name of the call into `name`, in place: at every variable call, so no string is made.
void TakeName(const HostCallBlock& b, std::string& name) {
  name.assign(reinterpret_cast<const char*>(b.name + 1), b.name[0]);
}

}  // namespace

VariableStore::VariableStore(EmulatedHost& host) : host_(host) {
  host_.Register(kSelReadVariable, [this](HostCallBlock& b) { Read(b, process_); });
  host_.Register(kSelReadInterprocess, [this](HostCallBlock& b) { Read(b, interprocess_); });
  host_.Register(kSelWriteVariable, [this](HostCallBlock& b) { Write(b, process_); });
  host_.Register(kSelWriteInterprocess, [this](HostCallBlock& b) { Write(b, interprocess_); });
  host_.Register(kSelClearVariable, [this](HostCallBlock& b) {
    if (auto* address = reinterpret_cast<void*>(b.param1)) ClearValue(host_.Handles(), address);
  });
  host_.Register(kSelRunFlags, [this](HostCallBlock& b) {
    const uint32_t flags = (otherFlags_ & ~kRunFlagCompiled) | (compiled_ ? kRunFlagCompiled : 0u);
    // A 32-bit word in a pointer-sized field: sign-extended.
    b.param1 = static_cast<intptr_t>(static_cast<int32_t>(flags));
  });
}

VariableStore::~VariableStore() { Clear(); }

void VariableStore::Clear() {
  for (Table* table : {&process_, &interprocess_}) {
    for (auto& entry : *table) ReleaseValue(host_.Handles(), entry.second);
    table->clear();
  }
  compiled_ = false;
  otherFlags_ = 0;
  lastName_.clear();
}

std::vector<std::string> VariableStore::Names(bool interprocess) const {
  std::vector<std::string> names;
  for (const auto& entry : TableFor(interprocess)) names.push_back(MacRomanToUtf8(entry.first));
  std::sort(names.begin(), names.end());
  return names;
}

void VariableStore::Read(HostCallBlock& b, Table& table) {
  TakeName(b, lastName_);
  auto* out = reinterpret_cast<PA_Variable*>(b.handle);
  if (out == nullptr) {
    b.error = kHostError;
    return;
  }
  auto it = table.find(lastName_);
  if (it == table.end()) {
    std::memset(out, 0, sizeof *out);
    out->kind = kindUndefined;
  } else {
    *out = it->second;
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
    if (in->u.text.length != static_cast<int16_t>(size)) {
      b.error = kHostError;
      return;
    }
  }
  auto it = table.find(lastName_);
  if (it != table.end()) {
    ReleaseReplaced(host_.Handles(), it->second, *in);
    it->second = *in;
  } else {
    table.emplace(lastName_, *in);
  }
  b.error = 0;
}

void VariableStore::Set(const std::string& name, const PA_Variable& value, bool interprocess) {
  Table& table = TableFor(interprocess);
  const std::string key = Utf8ToHost(name);
  auto it = table.find(key);
  if (it != table.end()) ReleaseReplaced(host_.Handles(), it->second, value);
  table[key] = value;
}

PA_Variable VariableStore::Get(const std::string& name, bool interprocess) const {
  const Table& table = TableFor(interprocess);
  auto it = table.find(Utf8ToHost(name));
  if (it != table.end()) return it->second;
  PA_Variable undefined{};
  undefined.kind = kindUndefined;
  return undefined;
}

bool VariableStore::Has(const std::string& name, bool interprocess) const {
  return TableFor(interprocess).count(Utf8ToHost(name)) != 0;
}

void VariableStore::Remove(const std::string& name, bool interprocess) {
  Table& table = TableFor(interprocess);
  auto it = table.find(Utf8ToHost(name));
  if (it == table.end()) return;
  ReleaseValue(host_.Handles(), it->second);
  table.erase(it);
}

}  // namespace host
