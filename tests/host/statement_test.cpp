// Statement lifecycle and execution commands through the shipped module, on every driver; the
// driver's own answers, asked through plain ODBC, are the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"
#include "method_registry.h"
#include "odbc_trace.h"

namespace {

using host::TraceCalls;
using host::TraceDiagnostics;

constexpr int32_t kBadID = 11003;

class StatementCommands : public BindingCommands {
 protected:
  int32_t Count(int32_t selector, int32_t statementID, int32_t* count) {
    auto call = Call();
    call->AddLong(statementID);
    call->AddLong(-77);
    const int32_t result = call->Run(selector);
    *count = call->Long(2);
    return result;
  }
  void SetHandler() {
    Host().Methods().Add("OnError", [this](const std::vector<PA_Variable>& args) {
      handled_.push_back(host::LongintOf(args.at(0)));
      return host::UndefinedValue();
    });
    auto call = Call();
    call->AddString("OnError");
    call->Run(host::kODBC_SetErrorHandler);
  }
  std::vector<int32_t> handled_;
};

INSTANTIATE_ON_EVERY_DRIVER(StatementCommands);

TEST_P(StatementCommands, IdsCountFrom15001AcrossConnectionsAndAreNeverHandedOutAgain) {
  EXPECT_EQ(AllocStmt(), 15001);
  EXPECT_EQ(AllocStmt(OpenConnection()), 15002);
  EXPECT_EQ(FreeStmt(15001, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(AllocStmt(), 15003);

  auto call = Call();
  call->AddLong(10099);
  call->AddLong(-5);
  EXPECT_EQ(call->Run(host::kODBC_SQLAllocStmt), kBadID);
  EXPECT_EQ(call->Long(2), 0);
}

TEST_P(StatementCommands, ADroppedStatementIsNeverHandedToTheDriverManagerAgain) {
  const int32_t dropped = AllocStmt();
  const int32_t other = AllocStmt();
  EXPECT_EQ(FreeStmt(dropped, SQL_DROP), SQL_SUCCESS);
  Trace();
  for (int32_t selector : {host::kODBC_SQLExecute, host::kODBC_SQLCancel,
                           host::kODBC_SQLCloseCursor, host::kODBC_SQLMoreResults})
    EXPECT_EQ(OnStatement(selector, dropped), kBadID) << selector;
  EXPECT_EQ(ExecDirect(dropped, "SELECT 1"), kBadID);
  EXPECT_EQ(FreeStmt(dropped, SQL_DROP), kBadID);
  EXPECT_EQ(TraceCalls(Trace()), 0);
  // The other statement lives on.
  EXPECT_EQ(ExecDirect(other, "SELECT 1"), SQL_SUCCESS);
}

TEST_P(StatementCommands, ExecutesDirectlyAndPrepared) {
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(ExecDirect(stmt, "CREATE TABLE t (a INTEGER, b TEXT)"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, NULL)"), SQL_SUCCESS);
  int32_t count = 0;
  EXPECT_EQ(Count(host::kODBC_SQLRowCount, stmt, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 3);

  EXPECT_EQ(Prepare(stmt, "UPDATE t SET b = 'z' WHERE a >= 2"), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
  EXPECT_EQ(Count(host::kODBC_SQLRowCount, stmt, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Plain().Query("SELECT a, b FROM t ORDER BY a"),
            (std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "z"}, {"3", "z"}}));

  EXPECT_EQ(Prepare(stmt, "SELECT a, b, ? FROM t WHERE a > ?"), SQL_SUCCESS);
  EXPECT_EQ(Count(host::kODBC_SQLNumResultCols, stmt, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Count(host::kODBC_SQLNumParams, stmt, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 2);
  // No cursor is open: what the driver manager says of that is the reference.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLCHAR select[] = "SELECT a FROM t";
  SQLPrepare(plain, select, SQL_NTS);
  const SQLRETURN closeWithoutCursor = SQLCloseCursor(plain);
  SQLExecDirect(plain, select, SQL_NTS);
  const SQLRETURN moreResults = SQLMoreResults(plain);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_EQ(OnStatement(host::kODBC_SQLCloseCursor, stmt), closeWithoutCursor);
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(OnStatement(host::kODBC_SQLMoreResults, stmt), moreResults);
  EXPECT_EQ(OnStatement(host::kODBC_SQLCancel, stmt), SQL_SUCCESS);
}

TEST_P(StatementCommands, AnEmptyTextReachesTheDriverAsLengthZero) {
  const int32_t stmt = AllocStmt();
  Trace();
  const int32_t result = ExecDirect(stmt, "");
  const std::string trace = Trace();
  EXPECT_TRUE(host::TraceShows(trace, "SQLExecDirect"));
  // The driver's verdict on an empty statement, whatever it is, is the result.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLCHAR empty[1] = {0};
  EXPECT_EQ(result, SQLExecDirect(plain, empty, 0));
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
}

TEST_P(StatementCommands, ASyntaxErrorRunsTheHandlerAndLeavesTheDriversDiagnostics) {
  SetHandler();
  const int32_t stmt = AllocStmt();
  Trace();
  EXPECT_EQ(ExecDirect(stmt, "SELEKT 1"), SQL_ERROR);
  EXPECT_EQ(handled_, std::vector<int32_t>{SQL_ERROR});
  EXPECT_FALSE(TraceDiagnostics(Trace()).empty());
  handled_.clear();
  // A driver that prepares on the server fails here; psqlODBC only when the statement runs.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLCHAR missing[] = "SELECT * FROM no_such_table";
  const bool failsOnPrepare = SQLPrepare(plain, missing, SQL_NTS) == SQL_ERROR;
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_EQ(Prepare(stmt, "SELECT * FROM no_such_table"), failsOnPrepare ? SQL_ERROR : SQL_SUCCESS);
  if (!failsOnPrepare) {
    EXPECT_EQ(Execute(stmt), SQL_ERROR);
  }
  EXPECT_EQ(handled_, std::vector<int32_t>{SQL_ERROR});
}

TEST_P(StatementCommands, CountsAreWrittenWhateverTheDriverAnswersAndNotForAnUnknownId) {
  const int32_t stmt = AllocStmt();
  for (int32_t selector :
       {host::kODBC_SQLRowCount, host::kODBC_SQLNumResultCols, host::kODBC_SQLNumParams}) {
    int32_t count = -77;
    // Nothing prepared: the driver's answer and its count are handed on.
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    // Zero where the driver writes nothing, as the plug-in's own count starts.
    SQLSMALLINT reference = 0;
    SQLLEN rows = 0;
    const SQLRETURN expected = selector == host::kODBC_SQLRowCount ? SQLRowCount(plain, &rows)
                               : selector == host::kODBC_SQLNumParams
                                   ? SQLNumParams(plain, &reference)
                                   : SQLNumResultCols(plain, &reference);
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    EXPECT_EQ(Count(selector, stmt, &count), expected) << selector;
    EXPECT_NE(count, -77) << selector;
    EXPECT_EQ(count, selector == host::kODBC_SQLRowCount ? static_cast<int32_t>(rows) : reference)
        << selector;
  }
}

TEST_P(StatementCommands, CursorNamesGoToTheDriverAndComeBackTerminated) {
  const int32_t stmt = AllocStmt();
  // The driver's own verdict on naming a cursor is the reference (the SQLite3 driver has none).
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLCHAR name[] = "mine";
  const SQLRETURN expected = SQLSetCursorName(plain, name, SQL_NTS);
  SQLCHAR reference[256] = {0};
  SQLSMALLINT length = 0;
  SQLGetCursorName(plain, reference, 255, &length);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  auto set = Call();
  set->AddLong(stmt);
  set->AddString("mine");
  EXPECT_EQ(set->Run(host::kODBC_SQLSetCursorName), expected);
  auto get = Call();
  get->AddLong(stmt);
  get->AddString("");
  Trace();
  EXPECT_TRUE(SQL_SUCCEEDED(get->Run(host::kODBC_SQLGetCursorName)));
  // The driver is given the room of a host string, 255 bytes with the terminator: a longer name
  // is cut by the driver, which says so, never by the plug-in behind its back.
  const auto asked = host::TraceArguments(Trace(), "SQLGetCursorName");
#ifndef ZORVAN_IODBC
  // iODBC's trace lays this call's arguments out otherwise.
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_GE(asked[0].size(), 2u);
  EXPECT_EQ(asked[0][1], "255");
#endif
  const std::string got = get->String(2);
  EXPECT_FALSE(got.empty());
  EXPECT_LE(got.size(), 254u);
  if (SQL_SUCCEEDED(expected)) EXPECT_EQ(got, "mine");
  else EXPECT_EQ(got.size(), std::string(reinterpret_cast<char*>(reference)).size());
}

TEST_P(StatementCommands, FreeStmtOptionsDoWhatTheyNameAndTheDriverJudgesAnUnknownOne) {
  Plain().Exec("CREATE TABLE t (a INTEGER)");
  Plain().Exec("INSERT INTO t VALUES (1)");
  const int32_t stmt = AllocStmt();
  SetVar("n", host::LongintValue(0));
  SetVar("out", host::LongintValue(7));
  EXPECT_EQ(BindCol(stmt, 1, Ptr("n")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 2 /* output */, SQL_INTEGER, Ptr("out")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), 1);

  // SQL_CLOSE closes the cursor and keeps the bindings.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLCHAR select[] = "SELECT a FROM t";
  SQLExecDirect(plain, select, SQL_NTS);
  SQLFreeStmt(plain, SQL_CLOSE);
  const SQLRETURN fetchAfterClose = SQLFetch(plain);
  const SQLRETURN unknownOption = SQLFreeStmt(plain, 77);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), fetchAfterClose);
  SetVar("n", host::LongintValue(-5));
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), 1);

  // SQL_UNBIND: the column's variable is no longer written by a fetch.
  EXPECT_EQ(FreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
  SetVar("n", host::LongintValue(-5));
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), -5);

  // SQL_RESET_PARAMS: the output parameter's variable is no longer written by an execution.
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(FreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
  SetVar("out", host::LongintValue(-5));
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Long("out"), -5);

  EXPECT_EQ(FreeStmt(stmt, 77), unknownOption);
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT 1"), SQL_SUCCESS);  // still usable
}

}  // namespace

namespace {

TEST_P(StatementCommands, DisconnectFreesEveryStatementTheConnectionHeld) {
  // A statement of another connection, allocated before and after: it is none of this one's.
  const int32_t before = AllocStmt();
  const int32_t connection = OpenConnection();
  const int32_t statements[] = {AllocStmt(connection), AllocStmt(connection), AllocStmt(connection)};
  EXPECT_EQ(ExecDirect(statements[0], "SELECT 1"), SQL_SUCCESS);  // a cursor left open
  SetVar("n", host::LongintValue(0));
  auto bind = Call();
  bind->AddLong(statements[1]);
  bind->AddLong(1);
  bind->AddRaw(PointerTo("n"));
  bind->AddRaw(NilPointer());
  EXPECT_EQ(bind->Run(host::kODBC_SQLBindCol), SQL_SUCCESS);
  Trace();
  EXPECT_EQ(Disconnect(connection), SQL_SUCCESS);
  // Each statement handle, then the connection's: no handle outlives its ID.
  EXPECT_EQ(host::TraceCount(Trace(), "SQLFreeHandle"), 4);
  for (int32_t statement : statements) EXPECT_EQ(ExecDirect(statement, "SELECT 1"), kBadID);
  // The sandbox's own connection is untouched, and so is its statement.
  EXPECT_EQ(ExecDirect(before, "SELECT 1"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(AllocStmt(), "SELECT 1"), SQL_SUCCESS);
}

}  // namespace
