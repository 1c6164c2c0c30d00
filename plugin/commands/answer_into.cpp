/*
 * Narrows lengths to ODBC integer widths; BufferLength16 turns 40000 into 32767 and -5 into 0.
 */
#include "commands/answer_into.h"

#include <algorithm>
#include <climits>

SQLINTEGER ValueLength(const BindBase& binding) {
  return static_cast<SQLINTEGER>(binding.Value().GetStrLen(0));
}

SQLSMALLINT BufferLength16(SQLLEN room) {
  return static_cast<SQLSMALLINT>(std::clamp<SQLLEN>(room, 0, SHRT_MAX));
}
