// A statement parameter: its number, and its type, which decides the directions a value moves.
#pragma once

#include "binding/bind_base.h"

class BindParam : public BindBase {
 public:
  enum bindType : int32_t { kInput = 0, kInputOutput = 1, kOutput = 2 };

  // A type outside 0..2 raises 11015 once both pointers were found valid.
  static std::unique_ptr<BindParam> NewBindParam(PointerBlock* value, PointerBlock* indicator,
                                                 int32_t paramType, int32_t number);

  BindParam(const PointerStruct& value, const PointerStruct& indicator, bindType type,
            int32_t bindNumber)
      : BindBase(value, indicator), number(bindNumber), paramType(type) {}

  // Not for output parameters; the lengths afresh (UpdateBufferAnew).
  int16_t UpdateBuffer() override;
  // Only for output and input-output parameters.
  int16_t UpdateVar() override;
  // The C type that the SQL type declared for the parameter calls for; 0 takes the variable's own.
  int16_t GetCType(int16_t sqlType) override;

  int32_t Number() const { return number; }
  bindType ParamType() const { return paramType; }
  // What the driver is given for this type and the C type bound: SQL_PARAM_INPUT, _INPUT_OUTPUT
  // or _OUTPUT.
  SQLSMALLINT OdbcParamType(SQLSMALLINT cType) const;

 private:
  int32_t number;
  bindType paramType;
};
