// Held attribute targets against a real SQLite3 statement: the driver writes status words and
// counts into buffers of its own width, also after the row array grew, and the host sees them as
// numbers; operation arrays reach the driver as words. And the descriptor commands' refusal when a
// statement gives no descriptor.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>

#include "arrays.h"
#include "bridge_fixture.h"
#include "command_call.h"
#include "command_numbers.h"
#include "commands/attribute_targets.h"
#include "commands/commands.h"
#include "pointers.h"
#include "registry/environment.h"
#include "errors/error_codes.h"
#include "registry/statement.h"
#include "values.h"
#include "variable_store.h"

namespace {

int32_t CountOf(const PA_Variable& array) { return array.u.array.count; }

class AttributeTargets : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string in = std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=:memory:";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    stmt_ = NewStatement();
    Run(stmt_, "CREATE TABLE t (a INTEGER)");
    Run(stmt_, "INSERT INTO t VALUES (1), (2), (3)");
    statement_ = std::make_unique<Statement>(stmt_, 0);
  }
  void TearDown() override {
    // The driver lets go of the targets' addresses before they are released.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    statement_.reset();
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    BridgeTest::TearDown();
  }
  SQLHSTMT NewStatement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    return stmt;
  }
  static void Run(SQLHSTMT stmt, std::string sql) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS)))
        << sql;
  }
  // Four rows a fetch, the column bound to an array of four.
  static void FetchFour(SQLHSTMT stmt, SQLINTEGER* column, SQLLEN* lengths) {
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0);
    Run(stmt, "SELECT a FROM t ORDER BY a");
    SQLBindCol(stmt, 1, SQL_C_SLONG, column, 0, lengths);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
  }
  SQLRETURN Hold(SQLINTEGER attribute, const std::string& name) {
    PointerBlock pointer = host::VariablePointer(name);
    const SQLHSTMT handle = stmt_;
    return HoldTarget(*statement_, attribute, &pointer,
                               [handle, attribute](SQLPOINTER address, SQLINTEGER length) {
                                 return SQLSetStmtAttr(handle, attribute, address, length);
                               });
  }
  void Set(const std::string& name, const PA_Variable& value) {
    Host().Variables().Set(name, value);
  }
  PA_Variable Get(const std::string& name) { return Host().Variables().Get(name); }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::unique_ptr<Statement> statement_;
};

TEST_F(AttributeTargets, StatusWordsAndTheFetchedCountReachTheHostAfterTheRowArrayGrew) {
  // The driver's own answers, with buffers of its own widths.
  const SQLHSTMT plain = NewStatement();
  SQLUSMALLINT expected[4] = {0};
  SQLULEN expectedFetched = 0;
  SQLSetStmtAttr(plain, SQL_ATTR_ROW_STATUS_PTR, expected, 0);
  SQLSetStmtAttr(plain, SQL_ATTR_ROWS_FETCHED_PTR, &expectedFetched, 0);
  SQLINTEGER column[4] = {0};
  SQLLEN lengths[4] = {0};
  FetchFour(plain, column, lengths);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  // Bound while the row array holds one row: room for one word only.
  for (int32_t kind : {kindArrayLongint, kindArrayReal}) {
    Set("status", host::NewArray(Handles(), kind, 0));
    Set("fetched", host::LongintValue(-1));
    ASSERT_EQ(Hold(SQL_ATTR_ROW_STATUS_PTR, "status"), SQL_SUCCESS);
    ASSERT_EQ(Hold(SQL_ATTR_ROWS_FETCHED_PTR, "fetched"), SQL_SUCCESS);
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0);
    ASSERT_TRUE(FitAttributeTargets(*statement_, RowUse::kColumns));
    FetchFour(stmt_, column, lengths);
    EXPECT_EQ(statement_->Bindings().UpdateStmtBindVar(), 0);
    SQLFreeStmt(stmt_, SQL_CLOSE);
    SQLFreeStmt(stmt_, SQL_UNBIND);

    const PA_Variable status = Get("status");
    ASSERT_EQ(CountOf(status), 4);
    for (int32_t row = 0; row < 4; ++row) {
      const double got = kind == kindArrayLongint ? host::ElementOf<int32_t>(status, row + 1)
                                                  : host::ElementOf<double>(status, row + 1);
      EXPECT_EQ(got, expected[row]) << "row " << row;
    }
    EXPECT_EQ(host::LongintOf(Get("fetched")), static_cast<int32_t>(expectedFetched));
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
  }
}

TEST_F(AttributeTargets, OperationsReachTheDriverAsWordsWithTheHostsPresentValues) {
  Set("operations", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, SQL_ROW_PROCEED,
                                                                          SQL_ROW_IGNORE, 1}));
  SQLSetStmtAttr(stmt_, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(5), 0);
  ASSERT_EQ(Hold(SQL_ATTR_PARAM_OPERATION_PTR, "operations"), SQL_SUCCESS);
  // Changed after the attribute was set: the driver must see the values of now.
  Set("operations", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, SQL_ROW_IGNORE,
                                                                          SQL_ROW_PROCEED, 1}));
  ASSERT_TRUE(FitAttributeTargets(*statement_, RowUse::kParameters));
  // The buffer whose address the driver was given.
  AttributeTarget* target = statement_->Bindings().FindStmtBind(SQL_ATTR_PARAM_OPERATION_PTR);
  ASSERT_NE(target, nullptr);
  const auto* words = static_cast<const SQLUSMALLINT*>(target->GetBufferPointer());
  EXPECT_EQ(words[0], SQL_ROW_IGNORE);
  EXPECT_EQ(words[1], SQL_ROW_PROCEED);
  EXPECT_EQ(words[2], 1);
  EXPECT_EQ(words[3], 0);  // rows the host array does not hold
  EXPECT_EQ(words[4], 0);
  // The driver only reads them: nothing goes back to the host.
  EXPECT_EQ(statement_->Bindings().UpdateStmtBindVar(), 0);
  EXPECT_EQ(CountOf(Get("operations")), 3);
}

TEST_F(AttributeTargets, DescriptorCommandsRefuseAStatementThatGivesNoDescriptor) {
  Environment& environment = Environment::GetEnvironment();
  // A record whose handle the driver manager does not know: it answers no descriptor.
  const int32_t id = environment.AddStmtHandle(SQL_NULL_HSTMT, 0);
  Set("n", host::LongintValue(-5));
  PointerBlock pointer = host::VariablePointer("n");
  for (int32_t selector : {host::kODBC_SQLGetDescField, host::kODBC_SQLSetDescField,
                           host::kODBC_SQLGetDescRec}) {
    host::CommandCall call(Host());
    call.AddLong(id);
    call.AddLong(1);
    if (selector == host::kODBC_SQLGetDescRec) {
      call.AddString("kept");
      for (int i = 0; i < 6; ++i) call.AddLong(-7);
    } else {
      call.AddLong(SQL_DESC_TYPE);
      call.AddRaw(&pointer);
    }
    int32_t result = 0;
    PluginBlock block{call.Parameters(), &result, nullptr};
    if (selector == host::kODBC_SQLGetDescField) ODBC_SQLGetDescField(&block);
    if (selector == host::kODBC_SQLSetDescField) ODBC_SQLSetDescField(&block);
    if (selector == host::kODBC_SQLGetDescRec) ODBC_SQLGetDescRec(&block);
    EXPECT_EQ(result, kErrNoDescHandle) << selector;
    if (selector == host::kODBC_SQLGetDescRec) {
      EXPECT_EQ(call.String(3), "kept");
      EXPECT_EQ(call.Long(4), -7);
    }
  }
  EXPECT_EQ(host::LongintOf(Get("n")), -5);
  environment.DropStatement(id);
}

}  // namespace
