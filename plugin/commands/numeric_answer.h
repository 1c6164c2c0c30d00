// Numbers that a driver answers in a width of its own (an SQLLEN, an SQLRETURN), handed on to a
// short-lived binding in the layout that its host variable or field reads.
#pragma once

#include <cstdint>

class BindBase;

// Whether the binding's variable or field reads a number (a longint, an integer, a real, a
// boolean) rather than characters or bytes.
bool ReadsANumber(const BindBase& binding);

// Writes `number` at the start of the binding's buffer as its C type lays it out, saturated to
// that type's range; nothing for a binding that does not read a number.
void StoreNumber(BindBase& binding, int64_t number);
