// Host pointers as the host makes them: the PointerBlock of a variable, an interprocess variable,
// an array element, a table or a field, and a pointer parameter as a command receives it.
#pragma once

#include <string>

#include "emulated_host.h"
#include "hostapi/records.h"

namespace host {

// The element index of a pointer to a whole variable.
constexpr int32_t kWholeVariable = -1;

// A pointer to a process variable (or, with `index`, one element of an array variable). The name
// is UTF-8 here and Mac Roman in the pointer, cut to the 31 characters the pointer holds.
PointerBlock VariablePointer(const std::string& name, int32_t index = kWholeVariable);
// The same for an interprocess variable: scope 2, the name without any prefix.
PointerBlock InterprocessPointer(const std::string& name, int32_t index = kWholeVariable);
PointerBlock TablePointer(int16_t table);
PointerBlock FieldPointer(int16_t table, int16_t field);

// A pointer parameter in the form the database's mode gives it (EmulatedHost's variable store
// says whether it runs compiled): interpreted, the entry is the PointerBlock's address; compiled,
// it is the address of a kindPointer value record whose handle holds the PointerBlock. A null
// pointer (a nil parameter) is a null entry, or a record whose handle is null.
class PointerParameter {
 public:
  PointerParameter(EmulatedHost& host, const PointerBlock* pointer);
  // Releases the record's handle, as the host does after the call.
  ~PointerParameter();
  PointerParameter(const PointerParameter&) = delete;
  PointerParameter& operator=(const PointerParameter&) = delete;

  // What the parameter list holds (CommandCall::AddRaw takes it).
  void* Entry() { return entry_; }
  // The compiled form's value record, for tests that change its kind.
  PA_Variable& Record() { return record_; }

 private:
  HandleStore& handles_;
  PointerBlock pointer_{};
  // Filled whole in a compiled database only (an interpreted one sets its head): clearing its
  // 260 bytes for every pointer parameter was the host's largest share of an ODBC_SQLGetData.
  PA_Variable record_;
  PA_Handle block_ = nullptr;  // the compiled form's; kept apart from the record a test may change
  void* entry_ = nullptr;
};

}  // namespace host
