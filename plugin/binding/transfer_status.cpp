#include "binding/transfer_status.h"

#include "registry/environment.h"
#include "registry/error_codes.h"

void RaiseTransferFailure(int16_t status) {
  if (status == kTransferDone) return;
  Environment::GetEnvironment().SetLastError(status == kTransferDoesNotFit ? kErrValueDoesNotFit
                                                                           : kErrMemory);
}
