// Bindings that serve one ODBC call at a time (SQLGetData), kept by a statement from call to
// call, one per variable kind. A program reading column after column then makes no binding and
// allocates nothing per call. The driver holds their buffers during a call only. They go with the
// statement.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "binding/bind_base.h"

class KeptBindings {
 public:
  // The binding kept for variables of `kind`; an empty one to fill when none is kept yet.
  std::unique_ptr<BindBase>& For(int32_t kind);

 private:
  std::vector<std::pair<int32_t, std::unique_ptr<BindBase>>> bindings_;
};
