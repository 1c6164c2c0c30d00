// Values read from and written to addresses that need not be aligned for their type: host records
// are packed, element blocks hold 6- and 10-byte elements, and buffer rows lie at any stride.
#pragma once

#include <cstring>

template <typename T>
T LoadUnaligned(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void StoreUnaligned(void* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}
