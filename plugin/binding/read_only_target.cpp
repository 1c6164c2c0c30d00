/*
 * Wraps an ordinary binding, built without an indicator, in a target that owns it.
 */
#include "binding/read_only_target.h"

#include <new>

#include "errors/error_codes.h"
#include "errors/last_error.h"

std::unique_ptr<ReadOnlyTarget> ReadOnlyTarget::NewReadOnlyTarget(PointerBlock* value,
                                                                   int32_t attribute) {
  std::unique_ptr<BindBase> binding = BindBase::NewBindBase(value, nullptr);
  if (!binding) return nullptr;
  // If this allocation fails, the binding built above is still freed on return, because a
  // unique_ptr owns it throughout.
  std::unique_ptr<ReadOnlyTarget> target(new (std::nothrow)
                                             ReadOnlyTarget(std::move(binding), attribute));
  if (!target) RaisePluginError(kErrMemory);
  return target;
}
