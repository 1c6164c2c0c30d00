// What a transfer between a binding's buffers and the host reports, and how a command lets the
// program know: a refresh that failed must not end as a plain success.
#pragma once

#include <cstdint>

enum TransferStatus : int16_t {
  kTransferDone = 0,
  // The host refused what the transfer needed (an array to grow, a text to be made), or the
  // kind takes no transfer: nothing, or not everything, reached its destination.
  kTransferRefused = 1,
  // The host's value could not be sent as it stands: longer than its buffer, or outside what
  // its ODBC type can hold.
  kTransferDoesNotFit = 2,
};

// Raises the plug-in error that stands for a non-zero status (11017 for a value that does not
// fit, else 11007); nothing for 0. A pending error is kept, as ever.
void RaiseTransferFailure(int16_t status);
