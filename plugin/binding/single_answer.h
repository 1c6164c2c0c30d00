// One answer the driver wrote into a short-lived binding's buffer (information, attributes,
// descriptor and diagnostic fields, column attributes), handed to the host as its variable's kind
// reads it. A character answer is cut to the buffer whatever length the driver reports. It never
// reaches a numeric variable as bytes. A numeric answer reaches a longint, integer, real or
// boolean variable as the number it is.
#pragma once

#include <cstdint>

#include "binding/bind_base.h"
#include "binding/odbc_integer.h"
#include "hostapi/odbc.h"

// What the driver answers: characters, or an integer of a layout.
struct AnswerForm {
  bool characters = false;
  OdbcInteger layout{};
};
constexpr AnswerForm kCharacterAnswer{true, {}};
inline constexpr AnswerForm NumberAnswer(OdbcInteger layout) { return {false, layout}; }

// Whether the binding's variable or field reads a number (a longint, an integer, a real, a
// boolean) rather than characters or bytes.
bool ReadsANumber(const BindBase& binding);

// Whether the binding can take an answer of `form`; false, with 11017 raised, for characters
// into a variable that reads a number. Asked before the driver is called.
bool TakesAnswer(const BindBase& binding, AnswerForm form);

// The bytes the driver may write into the binding's buffer: a row's slot for characters and
// bytes, the whole buffer (16 bytes at least) for a number.
SQLLEN AnswerRoom(const BindBase& binding);

// Stores the answer that the buffer holds into the host through the binding (UpdateVar).
// `reportedLength` is the length the driver reported for characters or bytes. A number is read
// at the start of the buffer in its layout. Returns the transfer status. A character answer into
// a numeric variable is not stored (kTransferDoesNotFit).
int16_t DeliverAnswer(BindBase& binding, int64_t reportedLength, AnswerForm form);
// The same for a number that the call answered apart from the buffer.
int16_t DeliverNumber(BindBase& binding, int64_t number, OdbcInteger layout);

// What a setter passes by value: the host's number, already in the binding's buffer, as an
// integer of `layout`. False with 11019 raised when it is no whole number in that layout's range,
// with 11017 for a variable that holds no number.
bool NumberForDriver(BindBase& binding, OdbcInteger layout, SQLPOINTER& value);
