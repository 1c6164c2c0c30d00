#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "registry/environment.h"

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

  SQLHDBC Connect() {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc)));
    std::string in = std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=:memory:";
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

TEST_F(RegistryTest, LookupsOfZeroAndUnknownIdsFindNothing) {
  Environment registry;
  registry.AddConnectionHandle(Connect());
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
