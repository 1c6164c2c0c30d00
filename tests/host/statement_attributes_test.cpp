// Statement attributes through the shipped module: values by value, held targets whose words and
// counts the host sees as numbers, and answers into each kind of variable.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

#include "arrays.h"
#include "statement_fixture.h"

namespace {

constexpr int32_t kValueDoesNotFit = 11017;

class StatementAttributes : public StatementTest {
 protected:
  int32_t SetAttr(int32_t stmt, int32_t attribute, const std::string& name) {
    return RunWith(host::kODBC_SQLSetStmtAttr, stmt, attribute, name);
  }
  int32_t GetAttr(int32_t stmt, int32_t attribute, const std::string& name) {
    return RunWith(host::kODBC_SQLGetStmtAttr, stmt, attribute, name);
  }
  int32_t RunWith(int32_t selector, int32_t stmt, int32_t attribute, const std::string& name) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(attribute);
    call->AddRaw(PointerTo(name));
    return call->Run(selector);
  }
  // What the driver itself counts as processed when `sql` runs `times` times with a parameter
  // set of `size` rows and no parameters, on a fresh table of its own.
  SQLULEN PlainProcessed(SQLULEN size, const std::string& table, int times,
                         SQLRETURN* last = nullptr) {
    Plain().Exec("CREATE TABLE " + table + " (a INTEGER PRIMARY KEY)");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &stmt);
    SQLULEN processed = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(size), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
    std::string sql = "INSERT INTO " + table + " VALUES (1)";
    for (int i = 0; i < times; ++i) {
      const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
      if (last != nullptr) *last = rc;
      SQLFreeStmt(stmt, SQL_CLOSE);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return processed;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(StatementAttributes);

TEST_P(StatementAttributes, ANumberGoesByValueAndComesBackIntoEachNumericKind) {
  const int32_t stmt = AllocStmt();
  SetVar("size", host::LongintValue(10));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, "size"), SQL_SUCCESS);
  SetVar("n", host::LongintValue(0));
  SetVar("r", host::RealValue(0));
  SetVar("b", host::BooleanValue(false));
  for (const char* name : {"n", "r", "b"})
    EXPECT_EQ(GetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, name), SQL_SUCCESS) << name;
  EXPECT_EQ(host::LongintOf(Var("n")), 10);
  EXPECT_EQ(host::RealOf(Var("r")), 10.0);
  EXPECT_TRUE(host::BooleanOf(Var("b")));
}

TEST_P(StatementAttributes, AHeldCountShowsTheDriversValueAlsoWhenTheExecutionFailed) {
  // Three rows in the set: the second insert of the same key fails.
  SQLRETURN verdict = SQL_SUCCESS;
  const SQLULEN expected = PlainProcessed(3, "reference", 1, &verdict);
  Plain().Exec("CREATE TABLE t (a INTEGER PRIMARY KEY)");
  const int32_t stmt = AllocStmt();
  SetVar("size", host::LongintValue(3));
  SetVar("processed", host::LongintValue(-1));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, "size"), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, "processed"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (1)"), verdict);
  EXPECT_EQ(host::LongintOf(Var("processed")), static_cast<int32_t>(expected));
  EXPECT_NE(host::LongintOf(Var("processed")), -1);
}

TEST_P(StatementAttributes, SettingATargetAgainReplacesTheFirst) {
  Plain().Exec("CREATE TABLE t (a INTEGER)");
  const int32_t stmt = AllocStmt();
  SetVar("first", host::LongintValue(-1));
  SetVar("second", host::RealValue(-1));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, "first"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (1)"), SQL_SUCCESS);
  const int32_t firstCount = host::LongintOf(Var("first"));
  EXPECT_EQ(firstCount, static_cast<int32_t>(PlainProcessed(1, "reference", 1)));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, "second"), SQL_SUCCESS);
  SetVar("first", host::LongintValue(-2));
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (2)"), SQL_SUCCESS);
  EXPECT_EQ(host::LongintOf(Var("first")), -2);  // no longer refreshed
  EXPECT_EQ(host::RealOf(Var("second")), static_cast<double>(firstCount));
}

TEST_P(StatementAttributes, ATargetOfAKindThatHoldsNoNumberIsRefused) {
  const int32_t stmt = AllocStmt();
  SetVar("s", host::StringValue("x"));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, "s"), kValueDoesNotFit);
  // Nothing is held: the driver still has the address of a fresh statement's, as plain ODBC sees.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLPOINTER fresh = nullptr;
  SQLGetStmtAttr(plain, SQL_ATTR_ROW_STATUS_PTR, &fresh, 0, nullptr);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  SetVar("address", host::RealValue(-1));
  EXPECT_EQ(GetAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, "address"), SQL_SUCCESS);
  EXPECT_EQ(host::RealOf(Var("address")), static_cast<double>(reinterpret_cast<uintptr_t>(fresh)));
  EXPECT_EQ(ExecDirect(stmt, "SELECT 1"), SQL_SUCCESS);
}

TEST_P(StatementAttributes, AStatusArrayFollowsARaisedRowArraySize) {
  const int32_t stmt = AllocStmt();
  SetVar("status", host::NewArray(Host().Handles(), kindArrayLongint, 0));
  SetVar("size", host::LongintValue(40));
  SetVar("address", host::RealValue(0));
  SetVar("again", host::RealValue(0));
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, "status"), SQL_SUCCESS);
  EXPECT_EQ(GetAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, "address"), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, "size"), SQL_SUCCESS);
  // The driver was given a buffer for forty words, in place of the one for a single word.
  EXPECT_EQ(GetAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, "again"), SQL_SUCCESS);
  EXPECT_NE(host::RealOf(Var("again")), host::RealOf(Var("address")));
  EXPECT_NE(host::RealOf(Var("again")), 0.0);

  // And forty statuses arrive from a block of forty rows, as the driver gives them plain.
  Plain().Exec("CREATE TABLE t (a INTEGER)");
  for (int row = 1; row <= 40; ++row) Plain().Exec("INSERT INTO t VALUES (" + std::to_string(row) + ")");
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLINTEGER values[40];
  SQLUSMALLINT statuses[40];
  std::fill(std::begin(statuses), std::end(statuses), SQLUSMALLINT{77});
  SQLSetStmtAttr(plain, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(40), 0);
  SQLSetStmtAttr(plain, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
  SQLBindCol(plain, 1, SQL_C_SLONG, values, 0, nullptr);
  SQLCHAR select[] = "SELECT a FROM t";
  SQLExecDirect(plain, select, SQL_NTS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(plain)));
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  SetVar("values", host::NewArray(Host().Handles(), kindArrayLongint, 40));
  auto bind = Call();
  bind->AddLong(stmt);
  bind->AddLong(1);
  bind->AddRaw(PointerTo("values"));
  bind->AddRaw(NilPointer());
  EXPECT_EQ(bind->Run(host::kODBC_SQLBindCol), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT a FROM t"), SQL_SUCCESS);
  EXPECT_EQ(OnStatement(host::kODBC_SQLFetch, stmt), SQL_SUCCESS);
  const PA_Variable got = Var("status");
  const int32_t count = got.u.array.count;  // a packed record's member, read by value
  ASSERT_GE(count, 40);
  const int32_t first = count - 40 + 1;  // the block's statuses end the array
  for (int32_t row = 0; row < 40; ++row)
    EXPECT_EQ(host::ElementOf<int32_t>(got, first + row), statuses[row]) << "row " << row + 1;
}

}  // namespace
