// A binding with a number: a result column (0 = bookmark column), or a statement attribute whose
// target the driver writes. A statement keeps it in one of its lists, keyed by that number.
#pragma once

#include "binding/bind_base.h"

class BindVar : public BindBase {
 public:
  // Any number is taken: a column or attribute the driver does not know is for the driver to
  // refuse, so the program hears of it through the driver's diagnostics.
  static std::unique_ptr<BindVar> NewBindVar(PointerBlock* value, PointerBlock* indicator,
                                             int32_t number);

  BindVar(const PointerStruct& value, const PointerStruct& indicator, int32_t bindNumber)
      : BindBase(value, indicator), number(bindNumber) {}

  int32_t Number() const { return number; }

 private:
  int32_t number;
};
