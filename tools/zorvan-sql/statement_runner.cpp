#include "statement_runner.h"

#include <sqlext.h>

#include "command_numbers.h"

namespace zorvan_sql {
namespace {

// Run on a statement ID with one longint output: the count.
int32_t Count(PluginSession& session, int32_t selector, int32_t statementID, int32_t* count) {
  auto call = session.Call();
  call->AddLong(statementID);
  call->AddLong(0);
  const int32_t rc = call->Run(selector);
  *count = call->Long(2);
  return rc;
}

}  // namespace

template <typename Execute>
bool StatementRunner::OnNewStatement(const std::string& what, Execute execute) {
  auto alloc = session_.Call();
  alloc->AddLong(connectionID_);
  alloc->AddLong(0);
  if (!session_.Check(alloc->Run(host::kODBC_SQLAllocStmt), "allocating a statement",
                      HandleKind::kConnection, connectionID_))
    return false;
  const int32_t statementID = alloc->Long(2);
  auto call = session_.Call();
  call->AddLong(statementID);
  const int32_t selector = execute(*call);
  bool ok = session_.Check(call->Run(selector), what, HandleKind::kStatement, statementID) &&
            Results(statementID);
  auto drop = session_.Call();
  drop->AddLong(statementID);
  drop->AddLong(SQL_DROP);
  ok = session_.Check(drop->Run(host::kODBC_SQLFreeStmt), "freeing the statement",
                      HandleKind::kStatement, statementID) && ok;
  return ok;
}

bool StatementRunner::Run(const std::string& sql) {
  // The statement named by its start, on one line.
  std::string start = sql.substr(sql.find_first_not_of(" \t\r\n") == std::string::npos
                                     ? 0
                                     : sql.find_first_not_of(" \t\r\n"));
  start = start.substr(0, start.find_first_of("\r\n"));
  if (start.size() > 60) start = start.substr(0, 57) + "...";
  return OnNewStatement("the statement \"" + start + "\"", [&](host::CommandCall& call) {
    call.AddText(sql);
    return host::kODBC_SQLExecDirect;
  });
}

bool StatementRunner::Tables() {
  return OnNewStatement("listing the tables", [](host::CommandCall& call) {
    for (int i = 0; i < 4; ++i) call.AddString("");
    return host::kODBC_SQLTables;
  });
}

bool StatementRunner::Columns(const std::string& table) {
  return OnNewStatement("listing the columns of " + table, [&](host::CommandCall& call) {
    call.AddString("");
    call.AddString("");
    call.AddString(table);
    call.AddString("");
    return host::kODBC_SQLColumns;
  });
}

bool StatementRunner::Results(int32_t statementID) {
  for (;;) {
    int32_t columns = 0;
    if (!session_.Check(Count(session_, host::kODBC_SQLNumResultCols, statementID, &columns),
                        "counting the result columns", HandleKind::kStatement, statementID))
      return false;
    if (columns > 0) {
      if (!fetcher_.Print(statementID, columns)) return false;
    } else {
      int32_t rows = 0;
      if (!session_.Check(Count(session_, host::kODBC_SQLRowCount, statementID, &rows),
                          "counting the rows affected", HandleKind::kStatement, statementID))
        return false;
      printer_.Affected(rows);
    }
    auto more = session_.Call();
    more->AddLong(statementID);
    const int32_t rc = more->Run(host::kODBC_SQLMoreResults);
    if (rc == SQL_NO_DATA) return true;
    if (!session_.Check(rc, "moving to the next result", HandleKind::kStatement, statementID))
      return false;
  }
}

}  // namespace zorvan_sql
