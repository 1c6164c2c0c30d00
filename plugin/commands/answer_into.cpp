#include "commands/answer_into.h"

#include <cstring>

SQLPOINTER LeadingInteger(BindBase& binding) {
  int32_t number = 0;
  std::memcpy(&number, binding.GetBufferPointer(), sizeof number);
  return reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(number));
}

SQLINTEGER ValueLength(const BindBase& binding) {
  return static_cast<SQLINTEGER>(binding.Value().GetStrLen(0));
}
