/*
 * Raises the plug-in error for a failed transfer; unrecognised statuses count as memory failures.
 */
#include "binding/transfer_status.h"

#include "errors/error_codes.h"
#include "errors/last_error.h"

void RaiseTransferFailure(int16_t status) {
  if (status == kTransferDone) return;
  RaisePluginError(status == kTransferDoesNotFit ? kErrValueDoesNotFit : kErrMemory);
}
