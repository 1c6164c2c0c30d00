/*
 * Tells by the C type a host value maps to whether it takes a number, and writes a 64-bit answer
 * into the binding's buffer in that type; both switches must list the same types, or an accepted
 * number would be dropped silently.
 */
#include "commands/numeric_answer.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "binding/bind_base.h"

namespace {

template <typename T>
void StoreSaturated(void* buffer, int64_t number) {
  // Clamped before the cast, which would otherwise wrap: 70000 stored as int16_t gives 32767, not
  // 4464.
  const T value = static_cast<T>(std::clamp<int64_t>(number, std::numeric_limits<T>::min(),
                                                      std::numeric_limits<T>::max()));
  std::memcpy(buffer, &value, sizeof value);
}

}  // namespace

bool ReadsANumber(const BindBase& binding) {
  switch (binding.Value().MapToCType()) {
    case SQL_C_SLONG:
    case SQL_C_SSHORT:
    case SQL_C_DOUBLE:
    case SQL_C_BIT:
      return true;
    default:
      return false;
  }
}

void StoreNumber(BindBase& binding, int64_t number) {
  // Every buffer holds at least 8 bytes, the widest of these.
  void* buffer = binding.GetBufferPointer();
  switch (binding.Value().MapToCType()) {
    case SQL_C_SLONG:
      StoreSaturated<int32_t>(buffer, number);
      break;
    case SQL_C_SSHORT:
      StoreSaturated<int16_t>(buffer, number);
      break;
    case SQL_C_DOUBLE: {
      // Not clamped, but beyond 2^53 the nearest double may differ from the integer.
      const auto value = static_cast<double>(number);
      std::memcpy(buffer, &value, sizeof value);
      break;
    }
    case SQL_C_BIT: {
      // Negative numbers count as true too: -1 stores 1.
      const uint8_t value = number != 0 ? 1 : 0;
      std::memcpy(buffer, &value, sizeof value);
      break;
    }
    default:
      break;
  }
}
