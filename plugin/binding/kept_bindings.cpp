#include "binding/kept_bindings.h"

std::unique_ptr<BindBase>& KeptBindings::For(int32_t kind) {
  for (auto& kept : bindings_)
    if (kept.first == kind) return kept.second;
  bindings_.emplace_back(kind, nullptr);
  return bindings_.back().second;
}
