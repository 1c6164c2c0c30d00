// One answer that the driver wrote into a short-lived binding's buffer (information, attributes,
// descriptor fields), handed to the host in the reading its variable's kind asks for. A character
// answer is cut to the buffer whatever length the driver reports; a numeric answer of 2, 4 or 8
// bytes reaches a longint, integer, real or boolean variable as the number it is.
#pragma once

#include <cstdint>

#include "binding/bind_base.h"
#include "hostapi/odbc.h"

// How a numeric answer is read. The buffer is zero-filled before the driver writes, so an
// unsigned answer of any width reads as the 8 bytes at its start; a signed one needs its width.
struct AnswerShape {
  enum Sign : int32_t { kUnsigned, kSigned };
  Sign sign = kUnsigned;
  int32_t width = 8;  // bytes; only read for a signed answer
};

// Stores the answer into the host through the binding (UpdateVar); `reportedLength` is the
// length the driver reported for a character answer. Returns the transfer status.
int16_t DeliverAnswer(BindBase& binding, int64_t reportedLength, AnswerShape shape = {});
