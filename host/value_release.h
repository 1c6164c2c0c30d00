// Releasing what a host value holds: its handles and, for arrays, every element's handles and
// rows. The host does this when a variable is cleared or overwritten.
#pragma once

#include "handle_store.h"
#include "hostapi/records.h"

namespace host {

// Releases the value's handles and leaves it empty (null handles, count 0); keeps the kind.
void ReleaseValue(HandleStore& handles, PA_Variable& value);
// The same for an array head standing alone (a row of a two-dimensional array).
void ReleaseArrayHead(HandleStore& handles, void* head);
// Releases what `previous` holds that `next` no longer does: an overwritten variable's old value.
void ReleaseReplaced(HandleStore& handles, PA_Variable& previous, const PA_Variable& next);
// What the clear-variable selector (-410) does at an address: a PA_Variable (or, for an array
// kind, possibly a lone array head) releases what it holds and is left as the empty value of its
// kind, which it keeps.
void ClearValue(HandleStore& handles, void* address);

}  // namespace host
