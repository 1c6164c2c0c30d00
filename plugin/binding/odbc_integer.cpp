/*
 * Every number passes through an int64_t, whichever way it travels. Towards ODBC, a host value
 * that the layout cannot hold is refused. Towards the host, an integer out of range is clamped
 * instead, so that direction reports no failure. StoreOdbc checks nothing and cuts to the width,
 * so HostToOdbc or FitsOdbc has to accept the number first. Loads and stores go through the
 * unaligned helpers, so a buffer address may have any alignment.
 */
#include "binding/odbc_integer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "hostapi/unaligned.h"

namespace {

// A signed width of 2 gives -(1 << 15) = -32768. Width 8 is taken apart because 1 << 63 does not
// fit an int64_t.
int64_t Lowest(OdbcInteger layout) {
  if (!layout.isSigned) return 0;
  return layout.width >= 8 ? INT64_MIN : -(int64_t{1} << (layout.width * 8 - 1));
}

// Width 2 gives 32767 when signed and 65535 when not. Width 8 stops at INT64_MAX for both signs,
// since the number itself is carried in an int64_t.
int64_t Highest(OdbcInteger layout) {
  if (layout.width >= 8) return INT64_MAX;
  return (int64_t{1} << (layout.width * 8 - (layout.isSigned ? 1 : 0))) - 1;
}

// A host integer of type T receiving `number`: a flag word no wider keeps its bits, anything
// else is held to the range.
template <typename T>
T ToHostInteger(int64_t number, OdbcInteger layout) {
  // The width test keeps the cast below from cutting off bits: a 4-byte flag word going into an
  // int16_t is clamped instead.
  if (layout.flags && !layout.isSigned && layout.width <= static_cast<int32_t>(sizeof(T)) &&
      number >= 0) {
    using Bits = std::make_unsigned_t<T>;
    // With T = int32_t, the flag word 2147483649 (0x80000001) becomes -2147483647, the same 32
    // bits. Clamping would give 2147483647 and so change the flags.
    return static_cast<T>(static_cast<Bits>(number));
  }
  return static_cast<T>(std::clamp<int64_t>(number, std::numeric_limits<T>::min(),
                                            std::numeric_limits<T>::max()));
}

}  // namespace

bool IsHostNumberType(int16_t cType) {
  return cType == SQL_C_SLONG || cType == SQL_C_SSHORT || cType == SQL_C_DOUBLE ||
         cType == SQL_C_BIT;
}

bool FitsOdbc(int64_t number, OdbcInteger layout) {
  return number >= Lowest(layout) && number <= Highest(layout);
}

bool HostToOdbc(int16_t cType, const void* bytes, OdbcInteger layout, int64_t& number) {
  switch (cType) {
    case SQL_C_SLONG: number = LoadUnaligned<int32_t>(bytes); break;
    case SQL_C_SSHORT: number = LoadUnaligned<int16_t>(bytes); break;
    case SQL_C_BIT: number = LoadUnaligned<uint8_t>(bytes) != 0 ? 1 : 0; break;
    case SQL_C_DOUBLE: {
      const double real = LoadUnaligned<double>(bytes);
      // 2^63 is the first double past INT64_MAX; a whole double below it converts exactly.
      if (!std::isfinite(real) || real != std::trunc(real) || real < -9223372036854775808.0 ||
          real >= 9223372036854775808.0)
        return false;
      number = static_cast<int64_t>(real);
      break;
    }
    default:
      return false;
  }
  // `number` has been overwritten even when this check fails, so a caller may use it only after a
  // true result.
  return FitsOdbc(number, layout);
}

void OdbcToHost(int64_t number, OdbcInteger layout, int16_t cType, void* bytes) {
  switch (cType) {
    case SQL_C_SLONG: StoreUnaligned(bytes, ToHostInteger<int32_t>(number, layout)); break;
    case SQL_C_SSHORT: StoreUnaligned(bytes, ToHostInteger<int16_t>(number, layout)); break;
    case SQL_C_DOUBLE: StoreUnaligned(bytes, static_cast<double>(number)); break;
    case SQL_C_BIT: StoreUnaligned(bytes, static_cast<uint8_t>(number != 0)); break;
    default: break;
  }
}

int64_t LoadOdbc(const void* bytes, OdbcInteger layout) {
  switch (layout.width) {
    case 2: return layout.isSigned ? int64_t{LoadUnaligned<int16_t>(bytes)} : int64_t{LoadUnaligned<uint16_t>(bytes)};
    case 4: return layout.isSigned ? int64_t{LoadUnaligned<int32_t>(bytes)} : int64_t{LoadUnaligned<uint32_t>(bytes)};
    default: break;
  }
  if (layout.isSigned) return LoadUnaligned<int64_t>(bytes);
  const auto wide = LoadUnaligned<uint64_t>(bytes);
  return wide > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(wide);
}

void StoreOdbc(void* bytes, OdbcInteger layout, int64_t number) {
  switch (layout.width) {
    // The cast keeps the low 16 bits, so -1 is stored as 0xFFFF and a signed load reads it back as
    // -1.
    case 2: StoreUnaligned(bytes, static_cast<uint16_t>(number)); break;
    case 4: StoreUnaligned(bytes, static_cast<uint32_t>(number)); break;
    default: StoreUnaligned(bytes, number); break;
  }
}
