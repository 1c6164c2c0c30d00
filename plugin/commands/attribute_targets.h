// The statement's held targets: buffers whose address the driver keeps after the command that
// gave it (statuses, operations, counts, the fetch bookmark), and keeping them as large as the
// statement's row array or parameter set.
#pragma once

#include <functional>
#include <memory>

#include "binding/bind_var.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"

class Statement;

// Tells the driver the address of a target through `give(address, length)`. `attribute` is
// one of the six pointer attributes whose elements are words or counts. The statement holds the
// target from then on; when the driver refuses it, the target it held before (if any) stays.
// SQL_SUCCESS with the error pending when the target could not be built.
using GiveAddress = std::function<SQLRETURN(SQLPOINTER address, SQLINTEGER length)>;
bool IsConvertedAttribute(SQLINTEGER attribute);
SQLRETURN HoldConvertedTarget(Statement& statement, SQLINTEGER attribute, PointerBlock* pointer,
                              const GiveAddress& give);
// The same for a binding taken as it stands (the fetch bookmark).
SQLRETURN HoldBinding(Statement& statement, std::unique_ptr<BindVar> binding,
                      const GiveAddress& give);

// Call before every SQLExecute, SQLExecDirect, SQLFetch, SQLFetchScroll, SQLSetPos and
// SQLBulkOperations: each held status or operation array is given room for the present row array
// or parameter set size (re-pointing the driver at a larger buffer), and the operation arrays
// receive the host's present values. False, with the error raised, when the driver must not run:
// a buffer could not be made larger (11018) or an operation value could not be sent.
bool FitAttributeTargets(Statement& statement);
// Its first step alone, when the sizes changed: false, with 11018 raised, as above.
bool GrowAttributeTargets(Statement& statement);
