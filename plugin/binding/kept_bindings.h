// Bindings that serve one ODBC call at a time (SQLGetData), kept by a statement from call to
// call, one per variable kind whose buffer is the same whatever the value. A program reading
// column after column then makes no binding and allocates nothing per call. The driver holds
// their buffers during a call only. They go with the statement.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "binding/bind_base.h"

class KeptBindings {
 public:
  // The binding kept for variables of `kind`, empty until one is made. Null for a kind whose
  // buffer depends on the value (a BLOB, a picture, an array): each call needs its own.
  std::unique_ptr<BindBase>* For(int32_t kind);
  // The record a call reads its variable into, which that call's binding then changes and writes
  // back: read once, never copied. Holds nothing between calls.
  PA_Variable& Current() { return current_; }

 private:
  std::array<std::unique_ptr<BindBase>, 7> bindings_;
  PA_Variable current_;
};
