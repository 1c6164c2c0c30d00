#include "result_fetcher.h"

#include <sqlext.h>

#include <algorithm>

#include "arrays.h"
#include "column_binding.h"
#include "command_numbers.h"
#include "interruption.h"
#include "values.h"
#include "variable_store.h"

namespace zorvan_sql {
namespace {

// The host variables the bindings name.
std::string ValuesOf(std::size_t column) { return "zsql_value_" + std::to_string(column + 1); }
std::string IndicatorsOf(std::size_t column) { return "zsql_null_" + std::to_string(column + 1); }
const char* const kRowsFetched = "zsql_rows_fetched";
const char* const kRowArraySize = "zsql_row_array_size";

}  // namespace

bool ResultFetcher::Print(int32_t statementID, int32_t columnCount) {
  std::vector<Bound> bound;
  if (!Describe(statementID, columnCount, &bound)) return false;
  int64_t rowBytes = 0;
  for (const Bound& b : bound) rowBytes += RowBytes(b.kind);
  const auto rows = static_cast<int32_t>(
      std::clamp<int64_t>(kBlockBytes / std::max<int64_t>(rowBytes, 1), 1, blockSize_));

  auto& variables = session_.Host().Variables();
  variables.Set(kRowArraySize, host::LongintValue(rows));
  variables.Set(kRowsFetched, host::LongintValue(0));
  // Column bindings of an earlier result set of the statement go first: the row array size
  // may not exceed what any bound array holds.
  auto unbind = session_.Call();
  unbind->AddLong(statementID);
  unbind->AddLong(SQL_UNBIND);
  if (!session_.Check(unbind->Run(host::kODBC_SQLFreeStmt), "unbinding the columns",
                      HandleKind::kStatement, statementID) ||
      !SetAttribute(statementID, SQL_ATTR_ROW_ARRAY_SIZE, kRowArraySize) ||
      !SetAttribute(statementID, SQL_ATTR_ROWS_FETCHED_PTR, kRowsFetched) ||
      !Bind(statementID, bound, rows))
    return false;
  EmptyArrays(bound);

  std::vector<Column> columns;
  for (const Bound& b : bound) columns.push_back(b.column);
  printer_.Begin(columns);
  progress_.Start();
  int64_t total = 0;
  bool ok = true;
  for (;;) {
    auto fetch = session_.Call();
    fetch->AddLong(statementID);
    const int32_t rc = fetch->Run(host::kODBC_SQLFetch);
    if (rc == SQL_NO_DATA) break;
    if (!session_.Check(rc, "fetching rows", HandleKind::kStatement, statementID)) {
      ok = false;
      break;
    }
    const int32_t fetched =
        std::clamp(host::LongintOf(variables.Get(kRowsFetched)), int32_t{0}, rows);
    std::string cut;
    printer_.Rows(TakeRows(bound, fetched, &cut));
    EmptyArrays(bound);
    total += fetched;
    progress_.Rows(total);
    if (StopRequested()) {
      ok = false;
      break;
    }
    if (!cut.empty()) {
      // The driver warned, but the output would pass for the data: the statement fails.
      progress_.Done();
      session_.Errors() << "error: " << cut << '\n';
      ok = false;
      break;
    }
  }
  progress_.Done();
  printer_.End(total);
  return ok;
}

bool ResultFetcher::Describe(int32_t statementID, int32_t columnCount, std::vector<Bound>* bound) {
  for (int32_t number = 1; number <= columnCount; ++number) {
    auto call = session_.Call();
    call->AddLong(statementID);
    call->AddLong(number);
    call->AddString("");
    call->AddLong(0);
    call->AddLong(0);
    call->AddLong(0);
    call->AddLong(0);
    if (!session_.Check(call->Run(host::kODBC_SQLDescribeCol),
                        "describing column " + std::to_string(number), HandleKind::kStatement,
                        statementID))
      return false;
    Bound b;
    b.column.name = call->String(3);
    b.column.sqlType = call->Long(4);
    b.column.numeric = IsNumericType(b.column.sqlType);
    b.kind = ArrayKindFor(b.column.sqlType, call->Long(5));
    bound->push_back(b);
  }
  return true;
}

bool ResultFetcher::SetAttribute(int32_t statementID, int32_t attribute, const std::string& variable) {
  auto pointer = session_.PointerTo(variable);
  auto call = session_.Call();
  call->AddLong(statementID);
  call->AddLong(attribute);
  call->AddRaw(pointer->Entry());
  return session_.Check(call->Run(host::kODBC_SQLSetStmtAttr),
                        "setting statement attribute " + std::to_string(attribute),
                        HandleKind::kStatement, statementID);
}

bool ResultFetcher::Bind(int32_t statementID, const std::vector<Bound>& bound, int32_t rows) {
  auto& host = session_.Host();
  for (std::size_t i = 0; i < bound.size(); ++i) {
    // Arrays of a block's rows: the binding takes its row count from them.
    host.Variables().Set(ValuesOf(i), host::NewArray(host.Handles(), bound[i].kind, rows, 255));
    host.Variables().Set(IndicatorsOf(i), host::NewArray(host.Handles(), kindArrayLongint, rows));
    auto values = session_.PointerTo(ValuesOf(i));
    auto indicators = session_.PointerTo(IndicatorsOf(i));
    auto call = session_.Call();
    call->AddLong(statementID);
    call->AddLong(static_cast<int32_t>(i + 1));
    call->AddRaw(values->Entry());
    call->AddRaw(indicators->Entry());
    if (!session_.Check(call->Run(host::kODBC_SQLBindCol), "binding column " + std::to_string(i + 1),
                        HandleKind::kStatement, statementID))
      return false;
  }
  return true;
}

void ResultFetcher::EmptyArrays(const std::vector<Bound>& bound) {
  auto& host = session_.Host();
  for (std::size_t i = 0; i < bound.size(); ++i) {
    host.Variables().Set(ValuesOf(i), host::NewArray(host.Handles(), bound[i].kind, 0, 255));
    host.Variables().Set(IndicatorsOf(i), host::NewArray(host.Handles(), kindArrayLongint, 0));
  }
}

std::vector<Row> ResultFetcher::TakeRows(const std::vector<Bound>& bound, int32_t rows,
                                         std::string* cut) {
  auto& host = session_.Host();
  std::vector<Row> block(static_cast<std::size_t>(rows), Row(bound.size()));
  for (std::size_t i = 0; i < bound.size(); ++i) {
    const PA_Variable values = host.Variables().Get(ValuesOf(i));
    const PA_Variable indicators = host.Variables().Get(IndicatorsOf(i));
    // Elements 1 to n are the rows of the fetch; element 0 is never written. Arrays that a
    // failed transfer left short are read no further than they reach.
    // Packed members: copied before use, never bound to a reference.
    const int32_t valueCount = values.u.array.count;
    const int32_t indicatorCount = indicators.u.array.count;
    const int32_t have = std::min(valueCount, indicatorCount);
    for (int32_t row = 0; row < std::min(rows, have); ++row) {
      const int32_t length = host::ElementOf<int32_t>(indicators, row + 1);
      if (length == SQL_NULL_DATA) continue;
      const int32_t held = CharactersHeld(bound[i].kind);
      if (cut->empty() && held > 0 && (length > held || length == SQL_NO_TOTAL))
        *cut = "column " + bound[i].column.name + ": a value of " +
               (length == SQL_NO_TOTAL ? std::string("unknown length") : std::to_string(length) + " bytes") +
               " was cut to the " + std::to_string(held) + " a bound element holds";
      block[static_cast<std::size_t>(row)][i] = ElementText(host, values, bound[i].kind, row + 1);
    }
  }
  return block;
}

}  // namespace zorvan_sql
