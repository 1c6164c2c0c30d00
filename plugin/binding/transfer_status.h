// How a command tells the program of a transfer between a binding's buffers and the host that did
// not move the value whole (the statuses are the value wrappers'). A refresh that failed must not
// end as a plain success.
#pragma once

#include <cstdint>

#include "variant/variant_abstract.h"

// Raises the plug-in error that stands for a non-zero status: 11017 for a value that does not
// fit (kTransferDoesNotFit), else 11007 (the host refused what the transfer needed). Nothing for
// kTransferDone. A pending error is kept, as ever.
void RaiseTransferFailure(int16_t status);
