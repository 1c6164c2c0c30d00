/*
 * Builds a numbered binding from the base class's steps: both pointers are validated first, then
 * the object is made and allocated.
 */
#include "binding/bind_var.h"

std::unique_ptr<BindVar> BindVar::NewBindVar(PointerBlock* value, PointerBlock* indicator,
                                             int32_t number) {
  PointerStruct valueRecord{};
  PointerStruct indicatorRecord{};
  if (!Validate(value, indicator, valueRecord, indicatorRecord)) return nullptr;
  return Complete(
      [&] { return std::make_unique<BindVar>(valueRecord, indicatorRecord, number); });
}
