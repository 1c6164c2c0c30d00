// Faults a program meets with database servers, through the shipped module on each driver: the
// server ending a session in the middle of a block fetch, a transaction open at disconnect, a
// statement stopped by its query timeout, a cancel on an open cursor, and a row of a parameter
// array that the server refuses. The driver's own answers through plain ODBC are the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

using host::TraceDiagnostics;
using Rows = std::vector<std::vector<std::string>>;

class Faults : public BindingCommands {
 protected:
  // t holds ids 1..rows with v = id * 10.
  void Numbers(int32_t rows) {
    Table(rows, "INTEGER", [](int32_t id) { return std::to_string(id * 10); });
  }
  // Ends every session on the test's database but the reference connection's, as a server going
  // away does to them, and waits until the server has let them go.
  void EndOtherSessions() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
      const Rows sessions = Plain().Query(Profile().otherSessions);
      if (sessions.empty()) return;
      for (const auto& session : sessions) {
        std::string sql = Profile().endSession;
        sql.replace(sql.find("{}"), 2, session.at(0));
        Plain().Exec(sql);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the other sessions did not end in two minutes";
  }
  // What the driver answers through plain ODBC on the block data source when the server ends its
  // session after the first block of ten rows (`blocks`: how many blocks came before that
  // answer): an error where it reads a result in blocks, the end where it held it whole.
  SQLRETURN PlainFetchAfterTheSessionEnds(int32_t* blocks) {
    PlainOdbc reader(std::string("DSN=") + Profile().blockDataSource);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, reader.Connection(), &stmt);
    SQLINTEGER ids[10] = {};
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, nullptr);
    SQLCHAR sql[] = "SELECT id FROM t ORDER BY id";
    EXPECT_EQ(SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EndOtherSessions();
    *blocks = 1;
    SQLRETURN rc = SQL_SUCCESS;
    while (*blocks < 20 && (rc = SQLFetch(stmt)) == SQL_SUCCESS) ++*blocks;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
  }
  // What the driver answers to a disconnect with a transaction begun in SQL, asked on a plain
  // connection of its own, and the SQLSTATE of a refusal ("" when it disconnects).
  SQLRETURN PlainDisconnectInTransaction(std::string* state) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = "DSN=" + DataSource();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    for (std::string sql : {std::string(Profile().beginTransaction),
                            std::string("INSERT INTO reference VALUES (1)")})
      EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
          << sql;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    const SQLRETURN rc = SQLDisconnect(dbc);
    state->clear();
    if (!SQL_SUCCEEDED(rc)) {
      SQLCHAR sqlState[6] = {0};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, sqlState, &native, nullptr, 0, &length);
      *state = reinterpret_cast<const char*>(sqlState);
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rc;
  }
};
INSTANTIATE_ON_EVERY_DRIVER(Faults);

class ServerFaults : public Faults {};
INSTANTIATE_ON_EVERY_SERVER(ServerFaults);

TEST_P(ServerFaults, ASessionEndedInABlockFetchFailsCleanlyAndKeepsTheRowsFetched) {
  Numbers(95);
  int32_t plainBlocks = 0;
  const SQLRETURN expected = PlainFetchAfterTheSessionEnds(&plainBlocks);
  const int32_t conn = AllocConnect();
  ASSERT_EQ(Connect(conn, Profile().blockDataSource), SQL_SUCCESS);
  const int32_t stmt = AllocStmt(conn);
  SetVar("ids", host::NewArray(Host().Handles(), kindArrayLongint, 10));
  SetVar("rows", host::LongintValue(0));
  ASSERT_EQ(BindCol(stmt, 1, Ptr("ids")), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, 10), SQL_SUCCESS);
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_ROWS_FETCHED_PTR, "rows"), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);

  EndOtherSessions();
  int32_t blocks = 1;
  int32_t result = SQL_SUCCESS;
  while (blocks < 20 && (result = Fetch(stmt)) == SQL_SUCCESS) ++blocks;
  EXPECT_EQ(result, expected);
  EXPECT_EQ(blocks, plainBlocks);
  // Every block fetched before stays in the array, which grows by a block per fetch.
  const int32_t fetched = std::min(10 * blocks, 95);
  ASSERT_GE(Count("ids"), 10 + fetched);
  for (int32_t id = 1; id <= fetched; ++id) EXPECT_EQ(LongAt("ids", 10 + id), id);

  // The connection is gone: its commands fail, and no crash follows.
  EXPECT_EQ(ExecDirect(stmt, "SELECT 1"), SQL_ERROR);
  auto alloc = Call();
  alloc->AddLong(conn);
  alloc->AddLong(0);
  if (alloc->Run(host::kODBC_SQLAllocStmt) == SQL_SUCCESS) {  // MariaDB's driver refuses
    EXPECT_EQ(ExecDirect(alloc->Long(2), "SELECT 1"), SQL_ERROR);
  }
  Disconnect(conn);
  // A new connection works.
  EXPECT_EQ(ExecDirect(AllocStmt(OpenConnection()), "SELECT id FROM t WHERE id = 1"), SQL_SUCCESS);
}

TEST_P(Faults, ATransactionOpenAtDisconnectIsNeverCommitted) {
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  Plain().Exec("CREATE TABLE reference (id INTEGER PRIMARY KEY)");
  std::string refused;
  const SQLRETURN expected = PlainDisconnectInTransaction(&refused);
  EXPECT_EQ(Plain().Query("SELECT id FROM reference"), Rows{});
  const int32_t conn = OpenConnection();
  const int32_t stmt = AllocStmt(conn);
  ASSERT_EQ(ExecDirect(stmt, Profile().beginTransaction), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (1)"), SQL_SUCCESS);
  Trace();
  EXPECT_EQ(Disconnect(conn), expected);
  if (!refused.empty()) {
    const std::vector<std::string> diagnostics = TraceDiagnostics(Trace());
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics.front().substr(0, 5), refused);
  }
  EXPECT_EQ(Connect(conn), 11003);  // the ID died all the same
  EXPECT_EQ(Plain().Query("SELECT id FROM t"), Rows{});
  if (refused.empty()) {
    Plain().Exec("INSERT INTO t VALUES (1)");  // rolled back: nothing holds the row any more
  }
}

TEST_P(Faults, AQueryTimeoutStopsALongStatementWhereTheDriverSupportsIt) {
  const int32_t stmt = AllocStmt();
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  const SQLRETURN expected =
      SQLSetStmtAttr(plain, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
  SQLULEN kept = 0;
  SQLGetStmtAttr(plain, SQL_ATTR_QUERY_TIMEOUT, &kept, 0, nullptr);
  // What the driver reports for a statement its timeout stops, on the same plain statement.
  SQLCHAR stopped[6] = {0};
  if (kept == 1) {
    std::string sql = Profile().sleepLong;
    EXPECT_EQ(SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_ERROR);
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, plain, 1, stopped, &native, nullptr, 0, &length);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, 1), expected);
  if (kept != 1) return;  // the driver keeps no timeout, so stops no statement by one
  Trace();
  EXPECT_EQ(ExecDirect(stmt, Profile().sleepLong), SQL_ERROR);
  const std::vector<std::string> diagnostics = TraceDiagnostics(Trace());
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics.front().substr(0, 5), reinterpret_cast<const char*>(stopped));
  EXPECT_EQ(ExecDirect(stmt, "SELECT 1"), SQL_SUCCESS);  // the statement stays usable
}

TEST_P(Faults, ACancelOnAnOpenCursorAnswersAsTheDriverDoes) {
  Numbers(3);
  const std::string select = "SELECT id FROM t ORDER BY id";
  // The driver's answers to a cancel after the first row, then to what a program does next.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  std::string text = select;
  SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  SQLFetch(plain);
  std::vector<SQLRETURN> expected = {SQLCancel(plain), SQLFetch(plain), SQLCloseCursor(plain)};
  expected.push_back(SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS));
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  SetVar("id", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, select), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  std::vector<int32_t> answered = {OnStatement(host::kODBC_SQLCancel, stmt)};
  answered.push_back(Fetch(stmt));
  if (SQL_SUCCEEDED(answered.back())) {
    EXPECT_EQ(Long("id"), 2);  // the cursor went on
  }
  answered.push_back(OnStatement(host::kODBC_SQLCloseCursor, stmt));
  answered.push_back(ExecDirect(stmt, select));
  EXPECT_EQ(answered, std::vector<int32_t>(expected.begin(), expected.end()));
  // psqlODBC leaves the statement unusable (HY010, a cursor still open); it can be dropped.
  EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
}

// Five rows whose third repeats the first's key, through plain ODBC: the driver's own verdict.
struct ArrayOutcome {
  SQLRETURN result;
  SQLULEN processed;
  std::vector<SQLUSMALLINT> statuses;
};

ArrayOutcome PlainArrayInsert(SQLHDBC connection, const std::string& table,
                              const std::vector<int32_t>& keys) {
  const auto rows = static_cast<SQLULEN>(keys.size());
  // Zeros, as in a new host array: a driver may leave them alone.
  ArrayOutcome outcome{SQL_ERROR, 0, std::vector<SQLUSMALLINT>(keys.size(), 0)};
  std::vector<SQLINTEGER> ids(keys.begin(), keys.end());
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, outcome.statuses.data(), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &outcome.processed, 0);
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids.data(), 0, nullptr);
  std::string insert = "INSERT INTO " + table + " VALUES (?)";
  outcome.result = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return outcome;
}

TEST_P(Faults, ARowOfAParameterArrayTheServerRefusesShowsInTheStatusArray) {
  const std::vector<int32_t> keys = {1, 2, 1, 4, 5};
  const auto rows = static_cast<int32_t>(keys.size());
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY)");
  const ArrayOutcome expected = PlainArrayInsert(Plain().Connection(), "r", keys);

  PA_Variable ids = host::NewArray(Host().Handles(), kindArrayLongint, rows);
  for (int32_t i = 0; i < rows; ++i) host::PutElement<int32_t>(ids, i + 1, keys[i]);
  SetVar("ids", ids);
  SetVar("statuses", host::NewArray(Host().Handles(), kindArrayInteger, rows));
  SetVar("done", host::LongintValue(-1));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(BindParam(stmt, 1, 0, 0, Ptr("ids")), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, rows), SQL_SUCCESS);
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_PARAM_STATUS_PTR, "statuses"), SQL_SUCCESS);
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, "done"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?)"), expected.result);

  EXPECT_EQ(Plain().Query("SELECT id FROM t ORDER BY id"),
            Plain().Query("SELECT id FROM r ORDER BY id"));
  EXPECT_EQ(Long("done"), static_cast<int32_t>(expected.processed));
  // The status array grows by a block of statuses per execution.
  ASSERT_EQ(Count("statuses"), 2 * rows);
  bool refusedRow = false;
  bool plainRefusedRow = false;
  for (int32_t i = 0; i < rows; ++i) {
    const int16_t status = host::ElementOf<int16_t>(Var("statuses"), rows + i + 1);
    EXPECT_EQ(status, expected.statuses[i]) << "row " << i + 1;
    refusedRow = refusedRow || status == SQL_PARAM_ERROR;
    plainRefusedRow = plainRefusedRow || expected.statuses[i] == SQL_PARAM_ERROR;
  }
  EXPECT_EQ(refusedRow, plainRefusedRow) << "whether a row shows refused";
}

TEST_P(Faults, TheRowCountAfterAParameterArrayIsTheDriversOwn) {
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  // The driver's own count after the same array (psqlODBC answers 1, the others the total).
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY)");
  SQLINTEGER plainIds[5] = {1, 2, 3, 4, 5};
  SQLLEN expected = -77;
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(5), 0);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, plainIds, 0, nullptr);
  SQLCHAR insert[] = "INSERT INTO r VALUES (?)";
  ASSERT_EQ(SQLExecDirect(plain, insert, SQL_NTS), SQL_SUCCESS);
  SQLRowCount(plain, &expected);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  PA_Variable ids = host::NewArray(Host().Handles(), kindArrayLongint, 5);
  for (int32_t i = 1; i <= 5; ++i) host::PutElement<int32_t>(ids, i, i);
  SetVar("ids", ids);
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(BindParam(stmt, 1, 0, 0, Ptr("ids")), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, 5), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  auto call = Call();
  call->AddLong(stmt);
  call->AddLong(-77);
  EXPECT_EQ(call->Run(host::kODBC_SQLRowCount), SQL_SUCCESS);
  EXPECT_EQ(call->Long(2), static_cast<int32_t>(expected));
  EXPECT_EQ(Plain().Query("SELECT COUNT(*) FROM t"), Rows{{"5"}});
}

// A statement that fails for want of a bound parameter, then fails again. MariaDB Connector/ODBC
// reads memory its client library freed at the first failure (a plain C program does the same);
// no step the plug-in may take between the two (closing the cursor, SQLFreeStmt with SQL_CLOSE,
// SQL_UNBIND or SQL_RESET_PARAMS, SQLCancel, SQLMoreResults) avoids it. The README lists it
// among the known driver faults. On that driver the sequence runs in a child process whose freed
// memory is scribbled over, and the test expects the child to die: a driver without the fault
// fails it, so that its entry can go. On every other driver the second failure is reported.
TEST_P(Faults, ASecondFailureAfterAMissingParameterIsReported) {
  const auto sequence = [this] {
    const int32_t stmt = AllocStmt(OpenConnection());
    EXPECT_EQ(ExecDirect(stmt, "SELECT ?"), SQL_ERROR);
    return ExecDirect(stmt, "SELECT * FROM nosuch");
  };
  if (!Profile().faultsOnASecondFailureAfterAMissingParameter) {
    EXPECT_EQ(sequence(), SQL_ERROR);
    return;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mallopt(M_PERTURB, 0xA5);
        sequence();
        std::_Exit(0);
      },
      [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
      "")
      << "the driver's fault is gone: drop it from the README's known driver faults";
}

}  // namespace
