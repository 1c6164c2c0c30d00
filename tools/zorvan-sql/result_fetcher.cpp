#include "result_fetcher.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>

#include "arrays.h"
#include "column_binding.h"
#include "command_numbers.h"
#include "host_characters.h"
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
const char* const kPiece = "zsql_piece";
const char* const kCursorType = "zsql_cursor_type";

// A string element's bytes, its length byte included: the 255 characters a driver's string slot
// holds.
constexpr int16_t kStringElementBytes = 256;

// The bytes a binary piece may take: the plug-in sizes its buffer from the blob's size.
constexpr std::size_t kBinaryPiece = 256 * 1024;

}  // namespace

std::string HexText(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "\\x";
  text.reserve(2 + 2 * bytes.size());
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

int32_t ResultFetcher::BlockRows(const std::vector<Bound>& bound) const {
  int64_t rowBytes = 0;
  for (const Bound& b : bound)
    if (b.kind != 0) rowBytes += RowBytes(b.kind);
  return static_cast<int32_t>(
      std::clamp<int64_t>(kBlockBytes / std::max<int64_t>(rowBytes, 1), 1, blockSize_));
}

bool ResultFetcher::Print(int32_t statementID, int32_t columnCount, ResultPrinter& printer) {
  std::vector<Bound> bound;
  if (!Describe(statementID, columnCount, &bound)) return false;
  bool unbound = false, character = false;
  for (const Bound& b : bound) {
    unbound = unbound || b.kind == 0;
    character = character || (CharactersHeld(b.kind) > 0 && !IsBoundedText(b.column.sqlType));
  }
  // Without positioned reads, a cut value's row is fetched again alone: character columns start
  // in string elements, which the driver fills less than text ones, and take text elements once
  // a value outgrows them. (The SQLite driver also gives a number column any text.)
  const bool scrolls = !unbound && !readsInBlocks_ && Scrolls(statementID);
  if (scrolls)
    for (Bound& b : bound)
      if (b.kind == kindArrayText) b.kind = kindArrayString;
  // ODBC_SQLGetData reads the current row only: a result with a column that it reads always, or
  // whose cut values could be read no other way, is fetched a row at a time.
  int32_t rows = unbound || (character && !readsInBlocks_ && !scrolls) ? 1 : BlockRows(bound);
  cutWarned_ = false;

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
  printer.Begin(columns);
  progress_.Start();
  int64_t total = 0;
  bool ok = true;
  bool complete = false;
  // Whether the cursor stands elsewhere than after the last block: a block or a row was
  // fetched again.
  bool moved = false;
  for (;;) {
    if (moved && total >= INT32_MAX) {
      session_.Errors() << session_.Location() << "error: fetching rows after " << total
                        << " rows: the driver cannot be asked for a row beyond the 2147483647th\n";
      ok = false;
      break;
    }
    auto fetch = session_.Call();
    fetch->AddLong(statementID);
    if (moved) {
      fetch->AddLong(SQL_FETCH_ABSOLUTE);
      fetch->AddLong(static_cast<int32_t>(total + 1));
    }
    const std::size_t replaced = ReplacementsSoFar();
    int32_t rc;
    {
      CancelWindow window(session_, statementID);
      rc = window.Run(*fetch, moved ? host::kODBC_SQLFetchScroll : host::kODBC_SQLFetch);
      if (window.Cancelled()) {
        progress_.Done();
        window.Report(session_, "fetching rows after " + std::to_string(total) +
                                    (total == 1 ? " row" : " rows"));
        ok = false;
        break;
      }
    }
    moved = false;
    if (rc == SQL_NO_DATA) {
      // The plug-in appended the last block's rows once more: what they replaced is counted.
      ForgetReplacementsSince(replaced);
      complete = true;
      break;
    }
    // A value cut to fit its element is read again whole: the driver's warning says no more.
    if (!session_.Check(rc, "fetching rows", HandleKind::kStatement, statementID,
                        /*showWarnings=*/false)) {
      ok = false;
      break;
    }
    const int32_t fetched =
        std::clamp(host::LongintOf(variables.Get(kRowsFetched)), int32_t{0}, rows);
    std::vector<std::pair<int32_t, std::size_t>> cut;
    std::vector<Row> block = TakeRows(bound, fetched, &cut);
    for (std::size_t i = 0; ok && fetched == 1 && i < bound.size(); ++i)
      if (bound[i].kind == 0)
        ok = ReadWhole(statementID, static_cast<int32_t>(i + 1), bound[i], &block[0][i]);
    bool grown = false;
    ok = ok && (!scrolls || rows == 1 || Grow(statementID, bound, cut, &rows, &grown));
    if (ok && grown) {
      // The same block again, with text elements where string ones were cut: what the first
      // fetch replaced is not counted.
      ForgetReplacementsSince(replaced);
      EmptyArrays(bound);
      moved = true;
      continue;
    }
    if (ok && !cut.empty()) {
      if (scrolls && rows > 1) {
        ok = ScrollToCut(statementID, bound, total, rows, cut, &block);
        moved = true;
      } else {
        ok = ReadCut(statementID, bound, fetched, cut, &block);
      }
    }
    if (!ok) break;
    printer.Rows(block);
    EmptyArrays(bound);
    total += fetched;
    progress_.Rows(total);
    if (StopRequested()) {
      ok = false;
      break;
    }
  }
  progress_.Done();
  printer.End(total, complete);
  return ok;
}

void ResultFetcher::PrepareStatement(int32_t statementID) {
  if (readsInBlocks_) return;
  session_.Host().Variables().Set(kCursorType, host::LongintValue(SQL_CURSOR_STATIC));
  // Quietly: without one, results with character columns come a row at a time.
  SetAttribute(statementID, SQL_ATTR_CURSOR_TYPE, kCursorType, false);
  session_.DropPending();
}

bool ResultFetcher::Scrolls(int32_t statementID) {
  auto& variables = session_.Host().Variables();
  variables.Set(kCursorType, host::LongintValue(0));
  auto target = session_.PointerTo(kCursorType);
  auto call = session_.Call();
  call->AddLong(statementID);
  call->AddLong(SQL_ATTR_CURSOR_TYPE);
  call->AddRaw(target->Entry());
  // A driver may give another cursor than the one asked for at the execution.
  const bool answered = SQL_SUCCEEDED(call->Run(host::kODBC_SQLGetStmtAttr));
  session_.DropPending();
  return answered && host::LongintOf(variables.Get(kCursorType)) == SQL_CURSOR_STATIC;
}

bool ResultFetcher::Grow(int32_t statementID, std::vector<Bound>& bound,
                         const std::vector<std::pair<int32_t, std::size_t>>& cut, int32_t* rows,
                         bool* grown) {
  for (const auto& [row, column] : cut)
    if (bound[column].kind == kindArrayString) {
      bound[column].kind = kindArrayText;
      *grown = true;
      if (!BindColumn(statementID, bound, column, *rows)) return false;
    }
  if (!*grown) return true;
  *rows = std::min(*rows, BlockRows(bound));
  session_.Host().Variables().Set(kRowArraySize, host::LongintValue(*rows));
  return SetAttribute(statementID, SQL_ATTR_ROW_ARRAY_SIZE, kRowArraySize);
}

bool ResultFetcher::ScrollToCut(int32_t statementID, std::vector<Bound>& bound, int64_t before,
                                int32_t rows, const std::vector<std::pair<int32_t, std::size_t>>& cut,
                                std::vector<Row>* block) {
  auto& variables = session_.Host().Variables();
  variables.Set(kRowArraySize, host::LongintValue(1));
  if (!SetAttribute(statementID, SQL_ATTR_ROW_ARRAY_SIZE, kRowArraySize)) return false;
  // The cut values come column by column: each row is fetched again once.
  std::vector<std::vector<std::size_t>> columnsOf(static_cast<std::size_t>(rows));
  for (const auto& [row, column] : cut) columnsOf[static_cast<std::size_t>(row)].push_back(column);
  for (std::size_t row = 0; row < columnsOf.size(); ++row) {
    if (columnsOf[row].empty()) continue;
    const int64_t number = before + static_cast<int64_t>(row) + 1;
    if (number > INT32_MAX) {
      session_.Errors() << session_.Location() << "error: row " << number
                        << " cannot be fetched again to read a long value (--block-size 1 reads it in place)\n";
      return false;
    }
    auto fetch = session_.Call();
    fetch->AddLong(statementID);
    fetch->AddLong(SQL_FETCH_ABSOLUTE);
    fetch->AddLong(static_cast<int32_t>(number));
    // The row's values are in the block already: what the fetch replaces again is not counted.
    const std::size_t replaced = ReplacementsSoFar();
    int32_t rc;
    {
      CancelWindow window(session_, statementID);
      rc = window.Run(*fetch, host::kODBC_SQLFetchScroll);
      if (window.Cancelled()) {
        window.Report(session_, "fetching rows after " + std::to_string(before) +
                                    (before == 1 ? " row" : " rows"));
        return false;
      }
    }
    ForgetReplacementsSince(replaced);
    if (!session_.Check(rc, "fetching row " + std::to_string(number) + " again to read a long value",
                        HandleKind::kStatement, statementID, /*showWarnings=*/false))
      return false;
    for (const std::size_t column : columnsOf[row])
      if (!ReadWhole(statementID, static_cast<int32_t>(column + 1), bound[column], &(*block)[row][column]))
        return false;
  }
  EmptyArrays(bound);
  variables.Set(kRowArraySize, host::LongintValue(rows));
  return SetAttribute(statementID, SQL_ATTR_ROW_ARRAY_SIZE, kRowArraySize);
}

bool ResultFetcher::ReadsPositionedRow(int32_t statementID, int32_t row, const std::string& expected) {
  auto& variables = session_.Host().Variables();
  variables.Set(kRowArraySize, host::LongintValue(row));
  variables.Set(kRowsFetched, host::LongintValue(0));
  std::vector<Bound> bound(1);
  bound[0].column.name = "probe";
  bound[0].kind = kindArrayString;
  auto position = session_.Call();
  position->AddLong(statementID);
  position->AddLong(row);
  position->AddLong(SQL_POSITION);
  position->AddLong(SQL_LOCK_NO_CHANGE);
  auto fetch = session_.Call();
  fetch->AddLong(statementID);
  Value value;
  // Quietly: a failure is an answer here.
  const bool ok = SetAttribute(statementID, SQL_ATTR_ROW_ARRAY_SIZE, kRowArraySize, false) &&
                  SetAttribute(statementID, SQL_ATTR_ROWS_FETCHED_PTR, kRowsFetched, false) &&
                  Bind(statementID, bound, row, false) && SQL_SUCCEEDED(fetch->Run(host::kODBC_SQLFetch)) &&
                  host::LongintOf(variables.Get(kRowsFetched)) == row &&
                  SQL_SUCCEEDED(position->Run(host::kODBC_SQLSetPos)) &&
                  ReadWhole(statementID, 1, bound[0], &value, false);
  session_.DropPending();
  return ok && value == expected;
}

bool ResultFetcher::Capped(const Bound& b, std::string* value) {
  if (maxValueBytes_ <= 0 || static_cast<int64_t>(value->size()) <= maxValueBytes_) return false;
  value->resize(static_cast<std::size_t>(maxValueBytes_));
  if (!cutWarned_)
    session_.Errors() << session_.Location() << "warning: column " << b.column.name
                      << ": a value was cut to the " << maxValueBytes_ << " bytes of --max-value-size\n";
  cutWarned_ = true;
  return true;
}

bool ResultFetcher::ReadCut(int32_t statementID, std::vector<Bound>& bound, int32_t rows,
                            const std::vector<std::pair<int32_t, std::size_t>>& cut,
                            std::vector<Row>* block) {
  for (const auto& [row, column] : cut) {
    // With a single row, it is the current one already.
    if (rows > 1) {
      auto position = session_.Call();
      position->AddLong(statementID);
      position->AddLong(row + 1);
      position->AddLong(SQL_POSITION);
      position->AddLong(SQL_LOCK_NO_CHANGE);
      if (!session_.Check(position->Run(host::kODBC_SQLSetPos),
                          "moving to row " + std::to_string(row + 1) + " of the block to read a long value of column " +
                              bound[column].column.name + " (--block-size 1 reads it without moving)",
                          HandleKind::kStatement, statementID))
        return false;
    }
    Value& value = (*block)[static_cast<std::size_t>(row)][column];
    const std::string start = value.value_or("");
    if (!ReadWhole(statementID, static_cast<int32_t>(column + 1), bound[column], &value))
      return false;
    // MariaDB's driver answers SQL_GD_BLOCK, yet reads the block's first row whatever the
    // position: a value that does not begin as its cut element did is another row's.
    if (rows > 1 && (!value || value->compare(0, start.size(), start) != 0)) {
      session_.Errors() << session_.Location() << "error: column " << bound[column].column.name
                        << ": the driver read a long value of another row than row " << row + 1
                        << " of the block it was asked for (--block-size 1 reads it without moving)\n";
      return false;
    }
  }
  return true;
}

bool ResultFetcher::ReadWhole(int32_t statementID, int32_t number, Bound& b, Value* value,
                              bool report) {
  auto& host = session_.Host();
  std::string whole;
  for (;;) {
    if (b.binary || b.asBytes)
      host.Variables().Set(kPiece, host::BlobValue(host.Handles(), std::string(kBinaryPiece, '\0')));
    else
      host.Variables().Set(kPiece, host::TextValue(host.Handles(), ""));
    auto target = session_.PointerTo(kPiece);
    auto call = session_.Call();
    call->AddLong(statementID);
    call->AddLong(number);
    call->AddRaw(target->Entry());
    call->AddLong(0);
    int32_t rc;
    {
      CancelWindow window(session_, statementID);
      rc = window.Run(*call, host::kODBC_SQLGetData);
      if (window.Cancelled()) {
        window.Report(session_, "reading column " + b.column.name);
        return false;
      }
    }
    // After the last piece, the driver answers that no data is left.
    if (rc == SQL_NO_DATA) break;
    // A driver that gives no bytes of the type (psqlODBC refuses dates so, 07006) gives its
    // characters: from then on for the whole column.
    if (rc == SQL_ERROR && b.asBytes && whole.empty()) {
      session_.DropPending();
      b.asBytes = false;
      // psqlODBC's characters go through its date structure: PostgreSQL's infinity, a date's
      // era and a timestamp's zone do not survive it, and no option or C type gives the
      // server's text instead. Said once a connection.
      if (!conversionWarned_ && IsDateOrTimestampType(b.column.sqlType)) {
        conversionWarned_ = true;
        session_.Errors() << session_.Location() << "warning: column " << b.column.name
                          << ": the driver gives dates and timestamps only through its own conversion, "
                             "which may lose an infinite value, a date's era and a time zone "
                             "(a cast to text shows the data source's own)\n";
      }
      continue;
    }
    if (!report && !SQL_SUCCEEDED(rc)) return false;
    if (report && !session_.Check(rc, "reading column " + b.column.name, HandleKind::kStatement,
                                  statementID, /*showWarnings=*/false))
      return false;
    const int32_t length = call->Long(4);
    if (length == SQL_NULL_DATA) {
      *value = std::nullopt;
      return true;
    }
    const PA_Variable piece = host.Variables().Get(kPiece);
    whole += b.binary || b.asBytes ? host::BlobOf(host.Handles(), piece) : host::TextOf(host.Handles(), piece);
    if (Capped(b, &whole)) break;
    // A piece that fills the buffer leaves more: the driver says so with 01004.
    if (rc == SQL_SUCCESS) break;
  }
  *value = b.binary ? HexText(whole) : whole;
  return true;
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
    b.binary = IsBinaryType(b.column.sqlType);
    b.asBytes = IsDateTimeType(b.column.sqlType);
    b.kind = b.binary || b.asBytes ? 0 : ArrayKindFor(b.column.sqlType, call->Long(5));
    bound->push_back(b);
  }
  return true;
}

bool ResultFetcher::SetAttribute(int32_t statementID, int32_t attribute, const std::string& variable,
                                 bool report) {
  auto pointer = session_.PointerTo(variable);
  auto call = session_.Call();
  call->AddLong(statementID);
  call->AddLong(attribute);
  call->AddRaw(pointer->Entry());
  const int32_t rc = call->Run(host::kODBC_SQLSetStmtAttr);
  if (!report) return SQL_SUCCEEDED(rc);
  return session_.Check(rc, "setting statement attribute " + std::to_string(attribute),
                        HandleKind::kStatement, statementID);
}

bool ResultFetcher::Bind(int32_t statementID, const std::vector<Bound>& bound, int32_t rows,
                         bool report) {
  for (std::size_t i = 0; i < bound.size(); ++i)
    if (bound[i].kind != 0 && !BindColumn(statementID, bound, i, rows, report)) return false;
  return true;
}

bool ResultFetcher::BindColumn(int32_t statementID, const std::vector<Bound>& bound,
                               std::size_t i, int32_t rows, bool report) {
  auto& host = session_.Host();
  // Arrays of a block's rows: the binding takes its row count from them.
  host.Variables().Set(ValuesOf(i), host::NewArray(host.Handles(), bound[i].kind, rows, kStringElementBytes));
  host.Variables().Set(IndicatorsOf(i), host::NewArray(host.Handles(), kindArrayLongint, rows));
  auto values = session_.PointerTo(ValuesOf(i));
  auto indicators = session_.PointerTo(IndicatorsOf(i));
  auto call = session_.Call();
  call->AddLong(statementID);
  call->AddLong(static_cast<int32_t>(i + 1));
  call->AddRaw(values->Entry());
  call->AddRaw(indicators->Entry());
  const int32_t rc = call->Run(host::kODBC_SQLBindCol);
  if (!report) return SQL_SUCCEEDED(rc);
  return session_.Check(rc, "binding column " + std::to_string(i + 1), HandleKind::kStatement,
                        statementID);
}

void ResultFetcher::EmptyArrays(const std::vector<Bound>& bound) {
  auto& host = session_.Host();
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i].kind == 0) continue;
    host.Variables().Set(ValuesOf(i), host::NewArray(host.Handles(), bound[i].kind, 0, kStringElementBytes));
    host.Variables().Set(IndicatorsOf(i), host::NewArray(host.Handles(), kindArrayLongint, 0));
  }
}

std::vector<Row> ResultFetcher::TakeRows(const std::vector<Bound>& bound, int32_t rows,
                                         std::vector<std::pair<int32_t, std::size_t>>* cut) {
  auto& host = session_.Host();
  std::vector<Row> block(static_cast<std::size_t>(rows), Row(bound.size()));
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i].kind == 0) continue;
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
      if (held > 0 && (length > held || length == SQL_NO_TOTAL)) cut->emplace_back(row, i);
      std::string text = ElementText(host, values, bound[i].kind, row + 1);
      Capped(bound[i], &text);
      block[static_cast<std::size_t>(row)][i] = std::move(text);
    }
  }
  return block;
}

}  // namespace zorvan_sql
