// The statement's held targets: buffers whose address the driver keeps after the command that
// gave it (statuses, operations, counts, the fetch bookmark). They are kept as large as the
// statement's row array or parameter set.
#pragma once

#include <functional>
#include <memory>

#include "binding/attribute_target.h"
#include "hostapi/odbc.h"
#include "hostapi/records.h"

class Statement;

// Tells the driver the address of a target through `give(address, length)`. `attribute` is one of
// the six pointer attributes whose elements are words or counts, or the fetch bookmark (in the
// host's own layout). The statement holds the target from then on. When the driver refuses it,
// the target it held before (if any) stays. SQL_SUCCESS with the error pending when the target
// could not be built or its values sent.
using GiveAddress = std::function<SQLRETURN(SQLPOINTER address, SQLINTEGER length)>;
SQLRETURN HoldTarget(Statement& statement, SQLINTEGER attribute, PointerBlock* pointer,
                     const GiveAddress& give);
// The same for a target taken as it stands.
SQLRETURN HoldBinding(Statement& statement, std::unique_ptr<AttributeTarget> target,
                      const GiveAddress& give);

// The one check before every driver call that uses rows: SQLFetch, SQLFetchScroll, SQLSetPos and
// SQLBulkOperations (columns), SQLExecute and SQLExecDirect (parameters). False, with the error
// raised, when the driver must not run:
// - the row set (whichever attribute sized it) or parameter set holds more rows than a bound
//   column or parameter (11018);
// - a held target could not be made large enough (11018);
// - a value the driver only reads could not be sent.
enum class RowUse { kColumns, kParameters };
bool ReadyForRows(Statement& statement, RowUse use);
// Its part for the held targets. Each status or operation array gets room for the present row set
// or parameter set size, re-pointing the driver at a larger buffer. The targets the call's driver
// reads (row or parameter operations, the fetch bookmark) receive the host's present values.
bool FitAttributeTargets(Statement& statement, RowUse use);
// Its first step alone, when the sizes changed: false, with 11018 raised, as above.
bool GrowAttributeTargets(Statement& statement);
