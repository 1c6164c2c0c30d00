// Binding and fetching commands: column and parameter bindings handed to the driver, the fetch and
// positioning calls with the refresh cycles that make the host variables follow the buffers, and
// single values fetched in pieces.

#include <climits>

#include "binding/transfer_status.h"
#include "commands/attribute_targets.h"
#include "commands/command_support.h"
#include "commands/commands.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/pointers.h"
#include "registry/statement.h"

namespace {

template <typename Binding>
using AddTo = std::unique_ptr<Binding> (StatementBindings::*)(std::unique_ptr<Binding>);
template <typename Binding>
using TakeFrom = std::unique_ptr<Binding> (StatementBindings::*)(int32_t);

// Puts a new binding into its list and lets `bind` hand its buffers to the driver. The binding it
// displaces is deleted only once the driver holds the new buffers. A driver that refuses them
// still holds the displaced binding's buffers (or none). That binding then goes back and the
// refused one is deleted, so the list always holds what the driver holds.
template <typename Binding, typename Bind>
SQLRETURN BindInDriver(StatementBindings& lists, AddTo<Binding> add, TakeFrom<Binding> take,
                       std::unique_ptr<Binding> binding, Bind bind) {
  Binding& fresh = *binding;
  const int32_t number = fresh.Number();
  std::unique_ptr<Binding> displaced = (lists.*add)(std::move(binding));
  const SQLRETURN rc = bind(fresh);
  if (SQL_SUCCEEDED(rc)) return rc;
  if (displaced)
    (lists.*add)(std::move(displaced));
  else
    (lists.*take)(number);
  return rc;
}

// The statement of parameter 1, when the driver may fill or read as many rows of every bound
// column and held target as the row set size says. The targets it reads are sent first. Null,
// with the error raised, otherwise.
Statement* StatementForRows(PluginBlock* block) {
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return nullptr;
  if (!ReadyForRows(*statement, RowUse::kColumns)) return nullptr;
  return statement;
}

// The host values of the bound columns (`send`: all, or the bookmarks alone) go into their
// buffers before the driver reads them. False, with the error raised, when one could not be sent
// as it stands: the driver would write stale or cut values into the row.
bool SendColumns(Statement& statement,
                 int16_t (StatementBindings::*send)() = &StatementBindings::UpdateBindVarBuffer) {
  const int16_t status = (statement.Bindings().*send)();
  RaiseTransferFailure(status);
  return status == kTransferDone;
}

// The next rowset. iODBC keeps ODBC 2's rule that a cursor is read with SQLFetch or with the
// scrolling fetch, never both (HY010 for the second). ODBC 3 lets a program mix them, and
// SQLFetchScroll with SQL_FETCH_NEXT is the same fetch. So under iODBC every fetch is that one.
SQLRETURN FetchNext(SQLHSTMT statement) {
  if (kDriverManagerIsIodbc) return SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
  return SQLFetch(statement);
}

}  // namespace

void ODBC_SQLBindCol(PluginBlock* block) {
  // One below the most a column number can be. Drivers keep the bindings of columns 0 to n in
  // n + 1 records, and psqlODBC's count of them overflows for column 32767 and corrupts its memory.
  const int32_t number = PA_GetLongParameter(block, 2);
  if (!NumberFits(number, 0, SHRT_MAX - 1)) return ReportResult(block, SQL_SUCCESS);
  const auto column = static_cast<SQLUSMALLINT>(number);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  PointerParameterCopy valueCopy(block, 3);
  PointerBlock* value = valueCopy.Get();
  if (value == nullptr) {
    std::unique_ptr<BindVar> unbound = statement->Bindings().Unbind(column);
    if (!unbound) return ReportResult(block, SQL_SUCCESS);
    const SQLRETURN rc =
        SQLBindCol(statement->Handle(), column, unbound->GetCType(0), nullptr, 0, nullptr);
    // Still bound in the driver: the buffers must outlive its hold on them.
    if (!SQL_SUCCEEDED(rc)) statement->Bindings().AddBindVar(std::move(unbound));
    return ReportResult(block, rc);
  }
  std::unique_ptr<BindVar> binding =
      BindVar::NewBindVar(value, PointerParameterCopy(block, 4).Get(), column);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = BindInDriver<BindVar>(
      statement->Bindings(), &StatementBindings::AddBindVar, &StatementBindings::Unbind,
      std::move(binding),
      [&](BindVar& bound) {
        bound.SetBoundCType(bound.GetCType(0));
        return SQLBindCol(statement->Handle(), column, bound.GetCType(0), bound.GetBufferPointer(),
                          bound.ElementSize(), bound.Indicators());
      });
  ReportResult(block, rc);
}

void ODBC_SQLBindParameter(PluginBlock* block) {
  SQLUSMALLINT number = 0;
  const int32_t paramType = PA_GetLongParameter(block, 3);
  SQLSMALLINT sqlType = 0;
  const int32_t columnSize = PA_GetLongParameter(block, 5);
  SQLSMALLINT digits = 0;
  // A size is never negative: -1 would reach the driver as the largest SQLULEN.
  if (!OrdinalArgument(PA_GetLongParameter(block, 2), number) ||
      !NumberArgument(PA_GetLongParameter(block, 4), sqlType) ||
      !NumberFits(columnSize, 0, INT32_MAX) ||
      !NumberArgument(PA_GetLongParameter(block, 6), digits))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  std::unique_ptr<BindParam> binding = BindParam::NewBindParam(
      PointerParameterCopy(block, 7).Get(), PointerParameterCopy(block, 8).Get(), paramType,
      number);
  if (!binding) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = BindInDriver<BindParam>(
      statement->Bindings(), &StatementBindings::AddParam, &StatementBindings::RemoveParam,
      std::move(binding),
      [&](BindParam& bound) {
        const SQLSMALLINT cType = bound.GetCType(sqlType);
        bound.SetBoundCType(cType);
        return SQLBindParameter(statement->Handle(), number, bound.OdbcParamType(cType), cType,
                                sqlType, static_cast<SQLULEN>(columnSize), digits,
                                bound.GetBufferPointer(),
                                bound.ElementSize(), bound.Indicators());
      });
  ReportResult(block, rc);
}

void ODBC_SQLFetch(PluginBlock* block) {
  Statement* statement = StatementForRows(block);
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = FetchNext(statement->Handle());
  // Whatever the driver answered, SQL_NO_DATA included.
  RaiseTransferFailure(statement->Bindings().UpdateBindVar());
  RaiseTransferFailure(statement->Bindings().UpdateStmtBindVar());
  ReportResult(block, rc);
}

void ODBC_SQLFetchScroll(PluginBlock* block) {
  SQLSMALLINT orientation = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), orientation))
    return ReportResult(block, SQL_SUCCESS);
  const SQLLEN offset = PA_GetLongParameter(block, 3);
  Statement* statement = StatementForRows(block);
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLFetchScroll(statement->Handle(), orientation, offset);
  RaiseTransferFailure(statement->Bindings().UpdateStmtBindVar());
  RaiseTransferFailure(statement->Bindings().UpdateBindVar());
  ReportResult(block, rc);
}

void ODBC_SQLSetPos(PluginBlock* block) {
  // The row is as wide as a 32-bit build's SQLSETPOSIROW, so that every build takes the same rows.
  SQLUSMALLINT row = 0;
  SQLUSMALLINT operation = 0;
  SQLUSMALLINT lockType = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), row) ||
      !NumberArgument(PA_GetLongParameter(block, 3), operation) ||
      !NumberArgument(PA_GetLongParameter(block, 4), lockType))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = StatementForRows(block);
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  if ((operation == SQL_UPDATE || operation == SQL_ADD) && !SendColumns(*statement))
    return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc =
      SQLSetPos(statement->Handle(), static_cast<SQLSETPOSIROW>(row), operation, lockType);
  // Row 0 is every row of the rowset; any other the one row the driver asks values for.
  if (!AwaitsData(*statement, rc, true, row == 0 ? 0 : row - 1)) {
    if (operation == SQL_REFRESH) RaiseTransferFailure(statement->Bindings().UpdateBindVar());
    RaiseTransferFailure(statement->Bindings().UpdateStmtBindVar());
  }
  ReportResult(block, rc);
}

void ODBC_SQLBulkOperations(PluginBlock* block) {
  SQLSMALLINT operation = 0;
  if (!NumberArgument(PA_GetLongParameter(block, 2), operation))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = StatementForRows(block);
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  if ((operation == SQL_ADD || operation == SQL_UPDATE_BY_BOOKMARK) && !SendColumns(*statement))
    return ReportResult(block, SQL_SUCCESS);
  // The driver reads the rows' bookmarks from the bookmark column: the program's, never those of
  // the last fetch. They are not copied back.
  const bool byBookmark = operation == SQL_DELETE_BY_BOOKMARK || operation == SQL_FETCH_BY_BOOKMARK;
  if (byBookmark && !SendColumns(*statement, &StatementBindings::UpdateBookmarkBuffer))
    return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc = SQLBulkOperations(statement->Handle(), operation);
  if (!AwaitsData(*statement, rc, true) && operation == SQL_FETCH_BY_BOOKMARK) {
    RaiseTransferFailure(statement->Bindings().UpdateBindVarButBookmarks());
    RaiseTransferFailure(statement->Bindings().UpdateStmtBindVar());
  }
  ReportResult(block, rc);
}

void ODBC_SQLGetData(PluginBlock* block) {
  SQLUSMALLINT column = 0;
  if (!OrdinalArgument(PA_GetLongParameter(block, 2), column))
    return ReportResult(block, SQL_SUCCESS);
  Statement* statement = ResolveStatement(PA_GetLongParameter(block, 1));
  if (statement == nullptr) return ReportResult(block, SQL_SUCCESS);
  // Sized from the variable as it is now; a kind whose size never changes keeps the statement's
  // binding for that kind. The driver uses its buffers during this call only.
  std::unique_ptr<BindBase> once;
  BindBase* const binding =
      BindBase::ForOneCall(PointerParameterCopy(block, 3).Get(), statement->GetDataBindings(), once);
  if (binding == nullptr) return ReportResult(block, SQL_SUCCESS);
  const SQLRETURN rc =
      SQLGetData(statement->Handle(), column, binding->GetCType(0), binding->GetBufferPointer(),
                 binding->ElementSize(), binding->Indicators());
  // A piece of a longer value lands whole. The driver's length (or SQL_NO_TOTAL) tells the
  // program how much there was; the transfer stores only what the buffer holds. A piece that
  // fills the buffer is no failure when the driver says the value goes on
  // (SQL_SUCCESS_WITH_INFO): the next call brings the rest.
  const int16_t status = binding->UpdateVar();
  if (!(status == kTransferDoesNotFit && rc == SQL_SUCCESS_WITH_INFO)) RaiseTransferFailure(status);
  PA_SetLongParameter(block, 4, SaturatedLong(binding->Indicators()[0]));
  ReportResult(block, rc);
}
