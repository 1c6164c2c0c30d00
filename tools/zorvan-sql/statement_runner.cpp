/*
 * Runs each command on an ODBC statement that is allocated for it and dropped afterwards. Run,
 * Tables and Columns only fill in the arguments and name the selector; OnNewStatement does the
 * rest and passes the statement ID to Results. Results walks through the results one by one,
 * sending rows to the printer through the fetcher and row counts directly. AskDriver stands apart:
 * it probes the connection and sets how the fetcher reads long values, so it matters to the
 * results fetched after it.
 */
#include "statement_runner.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "command_numbers.h"
#include "values.h"
#include "variable_store.h"
#include "interruption.h"

namespace zorvan_sql {
namespace {

// Run on a statement ID with one longint output: the count.
int32_t Count(PluginSession& session, int32_t selector, int32_t statementID, int32_t* count) {
  auto call = session.Call();
  call->AddLong(statementID);
  // Parameter 2 is the output slot: it goes in as 0 and is read back after the command has run.
  call->AddLong(0);
  const int32_t rc = call->Run(selector);
  *count = call->Long(2);
  return rc;
}

// Whether the statement's row count means rows changed: a DML statement, not DDL nor SET and
// the like, whose count drivers give as 0 or -1.
bool CountsRows(const std::string& sql) {
  std::size_t at = 0;
  // Past blanks, comments and opening parentheses.
  for (;;) {
    at = sql.find_first_not_of(" \t\r\n(", at);
    if (at == std::string::npos) return false;
    if (sql.compare(at, 2, "--") == 0) {
      at = sql.find('\n', at);
    } else if (sql.compare(at, 2, "/*") == 0) {
      at = sql.find("*/", at);
      if (at != std::string::npos) at += 2;
    } else {
      break;
    }
    if (at == std::string::npos) return false;
  }
  std::string word;
  while (at < sql.size() && std::isalpha(static_cast<unsigned char>(sql[at])) != 0)
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[at++])));
  // "with" can open a DML statement as well as a query; for a query the answer goes unused, since
  // Results asks for a row count only when there are no columns.
  for (const char* dml : {"insert", "update", "delete", "merge", "replace", "upsert", "with", "copy"})
    if (word == dml) return true;
  return false;
}

}  // namespace

// A failed allocation returns at once, as there is no statement to drop; the later failures still
// reach the drop.
template <typename Execute>
bool StatementRunner::OnNewStatement(const std::string& what, ResultPrinter& printer,
                                     bool countsRows, Execute execute) {
  auto alloc = session_.Call();
  alloc->AddLong(connectionID_);
  alloc->AddLong(0);
  if (!session_.Check(alloc->Run(host::kODBC_SQLAllocStmt), "allocating a statement",
                      HandleKind::kConnection, connectionID_))
    return false;
  const int32_t statementID = alloc->Long(2);
  fetcher_.PrepareStatement(statementID);
  auto call = session_.Call();
  call->AddLong(statementID);
  const int32_t selector = execute(*call);
  int32_t rc;
  bool cancelled;
  {
    // The window covers this command alone and closes before Results, which opens its own around
    // each move to a next result.
    CancelWindow window(session_, statementID);
    rc = window.Run(*call, selector);
    cancelled = window.Cancelled();
    if (cancelled) window.Report(session_, what);
  }
  bool ok;
  if (cancelled) {
    ok = false;
  } else {
    ok = session_.Check(rc, what, HandleKind::kStatement, statementID) &&
         Results(statementID, printer, countsRows);
  }
  auto drop = session_.Call();
  drop->AddLong(statementID);
  drop->AddLong(SQL_DROP);
  // Check stands before `&& ok` so that the drop runs even when the statement has failed.
  ok = session_.Check(drop->Run(host::kODBC_SQLFreeStmt), "freeing the statement",
                      HandleKind::kStatement, statementID) && ok;
  return ok;
}

void StatementRunner::AskDriver() {
  const char* const kInfo = "zsql_info";
  // Zeroed first, so that a value left from an earlier call cannot be taken for the driver's
  // answer.
  session_.Host().Variables().Set(kInfo, host::LongintValue(0));
  auto target = session_.PointerTo(kInfo);
  auto call = session_.Call();
  call->AddLong(connectionID_);
  call->AddLong(SQL_GETDATA_EXTENSIONS);
  call->AddRaw(target->Entry());
  // A driver that cannot say is taken to lack it.
  const bool answered = SQL_SUCCEEDED(call->Run(host::kODBC_SQLGetInfo));
  session_.DropPending();
  const auto extensions = static_cast<uint32_t>(host::LongintOf(session_.Host().Variables().Get(kInfo)));
  // The probe runs only when the driver answered and claims SQL_GD_BLOCK; otherwise block reads
  // are turned off without it.
  fetcher_.SetReadsInBlocks(answered && (extensions & SQL_GD_BLOCK) != 0 && PositionedReadsWork());
}

bool StatementRunner::PositionedReadsWork() {
  auto alloc = session_.Call();
  alloc->AddLong(connectionID_);
  alloc->AddLong(0);
  if (alloc->Run(host::kODBC_SQLAllocStmt) != SQL_SUCCESS) {
    session_.DropPending();
    return false;
  }
  const int32_t statementID = alloc->Long(2);
  auto execute = session_.Call();
  execute->AddLong(statementID);
  // Two rows in one block, in SQL that the common databases share; a driver of one that refuses
  // it is taken to lack positioned reads.
  execute->AddText("SELECT 'a' UNION ALL SELECT 'b'");
  // The second row must read "b"; a driver stuck on the first row gives "a" and fails the test.
  const bool works = SQL_SUCCEEDED(execute->Run(host::kODBC_SQLExecDirect)) &&
                     fetcher_.ReadsPositionedRow(statementID, 2, "b");
  auto drop = session_.Call();
  drop->AddLong(statementID);
  drop->AddLong(SQL_DROP);
  drop->Run(host::kODBC_SQLFreeStmt);
  session_.DropPending();
  return works;
}

bool StatementRunner::Run(const std::string& sql) {
  // The statement named by its start, on one line.
  std::string start = sql.substr(sql.find_first_not_of(" \t\r\n") == std::string::npos
                                     ? 0
                                     : sql.find_first_not_of(" \t\r\n"));
  start = start.substr(0, start.find_first_of("\r\n"));
  // 57 bytes and three dots make 60, so the name in a message stays within that length.
  if (start.size() > 60) start = start.substr(0, 57) + "...";
  return OnNewStatement("the statement \"" + start + "\"", *printer_, CountsRows(sql),
                        [&](host::CommandCall& call) {
    call.AddText(sql);
    return host::kODBC_SQLExecDirect;
  });
}

bool StatementRunner::Tables(ResultPrinter* printer) {
  return OnNewStatement("listing the tables", printer ? *printer : *printer_, false,
                        [](host::CommandCall& call) {
    for (int i = 0; i < 4; ++i) call.AddString("");
    return host::kODBC_SQLTables;
  });
}

bool StatementRunner::Columns(const std::string& table, ResultPrinter* printer) {
  return OnNewStatement("listing the columns of " + table, printer ? *printer : *printer_, false,
                        [&](host::CommandCall& call) {
    call.AddString("");
    call.AddString("");
    // ODBC's SQLColumns takes catalog, schema, table and column in this order, so the table must
    // be the third text.
    call.AddString(table);
    call.AddString("");
    return host::kODBC_SQLColumns;
  });
}

bool StatementRunner::Results(int32_t statementID, ResultPrinter& printer, bool countsRows) {
  for (;;) {
    int32_t columns = 0;
    if (!session_.Check(Count(session_, host::kODBC_SQLNumResultCols, statementID, &columns),
                        "counting the result columns", HandleKind::kStatement, statementID))
      return false;
    if (columns > 0) {
      if (!fetcher_.Print(statementID, columns, printer)) return false;
    } else {
      int32_t rows = 0;
      if (!session_.Check(Count(session_, host::kODBC_SQLRowCount, statementID, &rows),
                          "counting the rows affected", HandleKind::kStatement, statementID))
        return false;
      // -1 makes the printer treat the statement as one that counts no rows, whatever number the
      // driver gave.
      printer.Affected(countsRows ? rows : -1);
    }
    auto more = session_.Call();
    more->AddLong(statementID);
    int32_t rc;
    {
      CancelWindow window(session_, statementID);
      rc = window.Run(*more, host::kODBC_SQLMoreResults);
      if (window.Cancelled()) {
        window.Report(session_, "the statement's next result");
        return false;
      }
    }
    // SQL_NO_DATA means there is no further result and is the one way out with true, so it is
    // tested before Check.
    if (rc == SQL_NO_DATA) return true;
    if (!session_.Check(rc, "moving to the next result", HandleKind::kStatement, statementID))
      return false;
  }
}

}  // namespace zorvan_sql
