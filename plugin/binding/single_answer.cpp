#include "binding/single_answer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "errors/error_codes.h"
#include "errors/last_error.h"

bool ReadsANumber(const BindBase& binding) { return IsHostNumberType(binding.Value().MapToCType()); }

bool TakesAnswer(const BindBase& binding, AnswerForm form) {
  if (!form.characters || !ReadsANumber(binding)) return true;
  RaisePluginError(kErrValueDoesNotFit);
  return false;
}

SQLLEN AnswerRoom(const BindBase& binding) {
  const int64_t slot = binding.ElementSize();
  const int64_t whole = binding.BufferSize();
  const int64_t room = slot > 0 && slot <= whole ? slot : whole;
  // SQLLEN is 32 bits in a 32-bit build, whose buffers are smaller than that anyway.
  return static_cast<SQLLEN>(std::min<int64_t>(room, std::numeric_limits<SQLLEN>::max()));
}

int16_t DeliverNumber(BindBase& binding, int64_t number, OdbcInteger layout) {
  if (!ReadsANumber(binding)) return binding.UpdateVar();
  void* buffer = binding.GetBufferPointer();
  // The buffer holds at least 16 bytes, the widest host element being 8.
  std::memset(buffer, 0, 8);
  OdbcToHost(number, layout, binding.Value().MapToCType(), buffer);
  return binding.UpdateVar();
}

int16_t DeliverAnswer(BindBase& binding, int64_t reportedLength, AnswerForm form) {
  if (ReadsANumber(binding)) {
    if (form.characters) return kTransferDoesNotFit;
    return DeliverNumber(binding, LoadOdbc(binding.GetBufferPointer(), form.layout), form.layout);
  }
  // Characters and bytes: the transfer caps the reported length at the slot.
  binding.Indicators()[0] = static_cast<SQLLEN>(reportedLength);
  return binding.UpdateVar();
}

bool NumberForDriver(BindBase& binding, OdbcInteger layout, SQLPOINTER& value) {
  if (!ReadsANumber(binding)) {
    RaisePluginError(kErrValueDoesNotFit);
    return false;
  }
  int64_t number = 0;
  if (!HostToOdbc(binding.Value().MapToCType(), binding.GetBufferPointer(), layout, number)) {
    RaisePluginError(kErrNumberOutOfRange);
    return false;
  }
  // An integer argument travels in the pointer's bits: SQLULEN and SQLLEN are pointer-wide.
  value = reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(number));
  return true;
}
