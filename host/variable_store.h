// The host's process and interprocess variables, reached by name, and the run-time flags that
// tell whether the database runs compiled. Names are stored as the plug-in sends them: the host's
// length-prefixed bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "hostapi/records.h"
#include "name_table.h"

namespace host {

class VariableStore {
 public:
  // Registers the variable selectors (-19, -20, -125, -126), clear (-410) and flags (-56).
  explicit VariableStore(EmulatedHost& host);
  ~VariableStore();
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  // For tests and tools: names in UTF-8, stored in Mac Roman. The store takes the value's handles.
  void Set(const std::string& name, const PA_Variable& value, bool interprocess = false);
  // A copy of the value (its handles still the store's); kindUndefined for an unknown name.
  PA_Variable Get(const std::string& name, bool interprocess = false) const;
  bool Has(const std::string& name, bool interprocess = false) const;
  void Remove(const std::string& name, bool interprocess = false);
  // The names declared now, in UTF-8, sorted.
  std::vector<std::string> Names(bool interprocess = false) const;
  // Releases every variable of both scopes and goes back to an interpreted database.
  void Clear();

  // The switch between an interpreted and a compiled database: bit 27 of the run-time flags.
  void SetCompiled(bool compiled) { compiled_ = compiled; }
  bool Compiled() const { return compiled_; }
  // The other bits of the run-time flags word (bit 27 is SetCompiled's), for tests that check the
  // plug-in reads that bit alone.
  void SetOtherRunFlags(uint32_t flags) { otherFlags_ = flags; }

  // Names as the plug-in last sent them to a read or write, in the host's bytes.
  const std::string& LastName() const;

 private:
  using Table = NameTable<PA_Variable>;
  // A read or a write on one scope's table, as a service.
  template <void (VariableStore::*Serve)(HostCallBlock&, Table&), Table VariableStore::*Scope>
  static void Scoped(void* store, HostCallBlock& b) {
    auto* self = static_cast<VariableStore*>(store);
    (self->*Serve)(b, self->*Scope);
  }
  void Read(HostCallBlock& b, Table& table);
  void ClearVariable(HostCallBlock& b);
  void RunFlags(HostCallBlock& b);
  void Write(HostCallBlock& b, Table& table);
  Table& TableFor(bool interprocess) { return interprocess ? interprocess_ : process_; }
  const Table& TableFor(bool interprocess) const { return interprocess ? interprocess_ : process_; }

  EmulatedHost& host_;
  Table process_;
  Table interprocess_;
  bool compiled_ = false;
  uint32_t otherFlags_ = 0;
  // The last name as its length byte and bytes: copied at every variable call, made a string
  // only when asked for.
  uint8_t lastName_[256] = {0};
  mutable std::string lastNameText_;
};

}  // namespace host
