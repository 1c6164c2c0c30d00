#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "registry/environment.h"
#include "run_folders.h"

namespace {

// Real handles from the driver manager: an environment, and connections to an in-memory SQLite
// database through the driver's library path.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connexion::currentConnID = 10000;
    Statement::currentstatementID = 15000;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  void TearDown() override {
    for (SQLHANDLE h : statements_) SQLFreeHandle(SQL_HANDLE_STMT, h);
    for (SQLHANDLE h : connections_) {
      SQLDisconnect(h);
      SQLFreeHandle(SQL_HANDLE_DBC, h);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  SQLHDBC Connect(const std::string& database = ":memory:") {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc)));
    // A short busy timeout: a lock left behind fails the test at once.
    std::string in = std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=" + database + ";Timeout=500";
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS,
                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc));
    connections_.push_back(dbc);
    return dbc;
  }
  SQLHSTMT NewStatement(SQLHDBC dbc) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)));
    statements_.push_back(stmt);
    return stmt;
  }
  static SQLRETURN Exec(SQLHSTMT stmt, const char* sql) {
    return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  }
  // The test no longer owns a handle the code under test freed.
  template <typename Handle>
  static void Forget(std::vector<Handle>& handles, Handle h) {
    handles.erase(std::remove(handles.begin(), handles.end(), h), handles.end());
  }
  // A handle that was not released answers the driver manager.
  static bool StillAllocated(SQLHDBC dbc) {
    SQLUINTEGER mode = 0;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, &mode, 0, nullptr));
  }

  SQLHENV env_ = SQL_NULL_HENV;
  std::vector<SQLHDBC> connections_;
  std::vector<SQLHSTMT> statements_;
};

}  // namespace

TEST_F(RegistryTest, IdsStartAt10001And15001AndAreNeverReused) {
  Environment registry;
  SQLHDBC a = Connect(), b = Connect();
  EXPECT_EQ(registry.AddConnectionHandle(a), 10001);
  EXPECT_EQ(registry.AddConnectionHandle(b), 10002);
  EXPECT_EQ(registry.AddStmtHandle(NewStatement(b), 10002), 15001);
  EXPECT_EQ(registry.AddStmtHandle(NewStatement(a), 10001), 15002);
  registry.DropConnection(10001);
  EXPECT_EQ(registry.AddConnectionHandle(a), 10003);
  EXPECT_EQ(registry.AddStmtHandle(NewStatement(a), 10003), 15003);
  EXPECT_EQ(registry.GetConnexionHandleByID(10001), nullptr);
  EXPECT_EQ(registry.GetConnexionHandleByID(10003), a);
}

TEST_F(RegistryTest, DroppingAConnectionDropsItsStatementsOnly) {
  Environment registry;
  SQLHDBC a = Connect(), b = Connect();
  const int32_t idA = registry.AddConnectionHandle(a);
  const int32_t idB = registry.AddConnectionHandle(b);
  SQLHSTMT sa = NewStatement(a), sb = NewStatement(b);
  const int32_t stA = registry.AddStmtHandle(sa, idA);
  const int32_t stB = registry.AddStmtHandle(sb, idB);
  const int32_t stA2 = registry.AddStmtHandle(NewStatement(a), idA);

  registry.DropConnection(idA);
  EXPECT_EQ(registry.GetConnexionHandleByID(idA), nullptr);
  EXPECT_EQ(registry.GetStmtByID(stA), nullptr);
  EXPECT_EQ(registry.GetStmtByID(stA2), nullptr);
  ASSERT_NE(registry.GetStmtByID(stB), nullptr);
  EXPECT_EQ(registry.GetStmtByID(stB)->Handle(), sb);
  EXPECT_EQ(registry.GetStmtByID(stB)->ConnectionID(), idB);
  EXPECT_EQ(registry.GetConnexionHandleByID(idB), b);
  // The registry released nothing: the driver still knows the dropped connection's handle.
  EXPECT_TRUE(StillAllocated(a));
}

// A connection with statements allocated and a transaction open: the driver refuses the
// disconnect. Closing it must still end it, so that its locks do not outlive the ID.
TEST_F(RegistryTest, ClosingAConnectionEndsItEvenWhenTheDriverRefuses) {
  const std::string folder = host::NewRunFolder("registry");
  const std::string database = folder + "/locks.db";
  SQLHDBC a = Connect(database), b = Connect(database);
  ASSERT_TRUE(SQL_SUCCEEDED(Exec(NewStatement(b), "CREATE TABLE t (x INTEGER)")));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(
      a, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  SQLHSTMT writer = NewStatement(a);
  ASSERT_TRUE(SQL_SUCCEEDED(Exec(writer, "INSERT INTO t VALUES (1)")));

  Environment registry;
  const int32_t id = registry.AddConnectionHandle(a);
  const int32_t statementID = registry.AddStmtHandle(writer, id);
  SQLHSTMT idle = NewStatement(a);
  const int32_t other = registry.AddStmtHandle(idle, id);
  // The refusal is the answer: the open work was rolled back, not committed.
  EXPECT_EQ(registry.CloseConnection(id), SQL_ERROR);
  Forget(statements_, writer);
  Forget(statements_, idle);
  Forget(connections_, a);

  EXPECT_EQ(registry.GetConnexionHandleByID(id), nullptr);
  EXPECT_EQ(registry.GetStmtByID(statementID), nullptr);
  EXPECT_EQ(registry.GetStmtByID(other), nullptr);
  EXPECT_FALSE(StillAllocated(a));
  // Nothing holds the database any more: another connection writes, and sees no row of the
  // rolled-back transaction.
  SQLHSTMT check = NewStatement(b);
  EXPECT_EQ(Exec(check, "INSERT INTO t VALUES (2)"), SQL_SUCCESS);
  SQLFreeStmt(check, SQL_CLOSE);
  ASSERT_TRUE(SQL_SUCCEEDED(Exec(check, "SELECT COUNT(*) FROM t WHERE x = 1")));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(check)));
  SQLINTEGER rows = -1;
  SQLGetData(check, 1, SQL_C_SLONG, &rows, 0, nullptr);
  EXPECT_EQ(rows, 0);
  std::remove(database.c_str());
  host::RemoveRunFolder(folder);
}

// A refused disconnect leaves the connection registered until FinishClose, so that the program can
// read why; whatever runs meanwhile (here, the same connection closed again, as a handler may),
// FinishClose ends only what is still there.
TEST_F(RegistryTest, ARefusedCloseKeepsTheConnectionUntilItIsFinished) {
  SQLHDBC a = Connect();
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(
      a, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  SQLHSTMT writer = NewStatement(a);
  ASSERT_TRUE(SQL_SUCCEEDED(Exec(writer, "CREATE TABLE t (x INTEGER)")));
  Environment registry;
  const int32_t id = registry.AddConnectionHandle(a);
  const int32_t statementID = registry.AddStmtHandle(writer, id);
  ASSERT_EQ(registry.BeginClose(id), SQL_ERROR);
  Forget(statements_, writer);
  EXPECT_EQ(registry.GetStmtByID(statementID), nullptr);
  EXPECT_EQ(registry.GetConnexionHandleByID(id), a);
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  EXPECT_TRUE(SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, a, 1, state, &native, nullptr, 0, &length)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(state)), "25000");

  EXPECT_EQ(registry.CloseConnection(id), SQL_ERROR);
  Forget(connections_, a);
  EXPECT_EQ(registry.GetConnexionHandleByID(id), nullptr);
  EXPECT_FALSE(StillAllocated(a));
  registry.FinishClose(id);  // nothing left: no second release
}

TEST_F(RegistryTest, ClosingAConnectionWithoutATransactionSucceeds) {
  Environment registry;
  SQLHDBC a = Connect();
  const int32_t id = registry.AddConnectionHandle(a);
  const int32_t statementID = registry.AddStmtHandle(NewStatement(a), id);
  EXPECT_EQ(registry.CloseConnection(id), SQL_SUCCESS);
  statements_.clear();
  Forget(connections_, a);
  EXPECT_EQ(registry.GetStmtByID(statementID), nullptr);
  EXPECT_FALSE(StillAllocated(a));
  EXPECT_EQ(registry.CloseConnection(id), SQL_INVALID_HANDLE);
}

TEST_F(RegistryTest, LookupsOfZeroAndUnknownIdsFindNothing) {
  Environment registry;
  registry.AddConnectionHandle(Connect());
  // A wrapped counter gives a connection ID 0: no record keeps it, and 0 finds nothing.
  Connexion::currentConnID = 2147483647;
  EXPECT_EQ(registry.AddConnectionHandle(Connect()), 0);
  for (int32_t id : {0, -1, 10000, 10002, 15001}) {
    EXPECT_EQ(registry.GetConnexionHandleByID(id), nullptr) << id;
    EXPECT_EQ(registry.GetStmtByID(id), nullptr) << id;
  }
}

TEST_F(RegistryTest, DestructionDeletesRecordsWithoutReleasingHandles) {
  SQLHDBC a = Connect(), b = Connect();
  SQLHSTMT s = NewStatement(a);
  {
    Environment registry;
    const int32_t id = registry.AddConnectionHandle(a);
    registry.AddConnectionHandle(b);
    registry.AddStmtHandle(s, id);
  }
  EXPECT_TRUE(StillAllocated(a));
  EXPECT_TRUE(StillAllocated(b));
  EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS)));
}

TEST_F(RegistryTest, DescriptorHandleIsAskedOnceAndCached) {
  Environment registry;
  SQLHDBC a = Connect();
  const int32_t id = registry.AddConnectionHandle(a);
  Statement* statement = registry.GetStmtByID(registry.AddStmtHandle(NewStatement(a), id));
  ASSERT_NE(statement, nullptr);
  SQLHDESC first = statement->GetDescHandle();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(statement->GetDescHandle(), first);
}

TEST(ConnexionIds, AWrappedCounterGivesZero) {
  Connexion::currentConnID = 2147483647;
  Connexion wrapped(reinterpret_cast<SQLHDBC>(1));
  EXPECT_EQ(wrapped.GetConnexionID(), 0);
  Connexion::currentConnID = 10000;
}
