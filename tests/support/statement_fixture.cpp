#include "statement_fixture.h"

#include <sqlext.h>

#include "command_numbers.h"

PlainOdbc::PlainOdbc(const std::string& driver, const std::string& database) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  std::string in = "DRIVER=" + driver + ";Database=" + database + ";";
  const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << "plain connection to " << database;
}

PlainOdbc::~PlainOdbc() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

PlainOdbc::Rows PlainOdbc::Query(const std::string& sql) {
  return RowsOf(
      [&](SQLHSTMT stmt) {
        std::string text = sql;
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      },
      sql);
}

PlainOdbc::Rows PlainOdbc::RowsOf(const std::function<SQLRETURN(SQLHSTMT)>& run,
                                  const std::string& what) {
  std::vector<std::vector<std::string>> rows;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  const SQLRETURN rc = run(stmt);
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << what;
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
    std::vector<std::string> row;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      std::string value;
      char piece[4096];
      SQLLEN length = 0;
      SQLRETURN got;
      while (SQL_SUCCEEDED(got = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &length))) {
        if (length == SQL_NULL_DATA) {
          value = "NULL";
          break;
        }
        const std::size_t have = (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof piece))
                                     ? sizeof piece - 1
                                     : static_cast<std::size_t>(length);
        value.append(piece, have);
        if (got == SQL_SUCCESS) break;
      }
      row.push_back(value);
    }
    rows.push_back(row);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rows;
}

void PlainOdbc::Exec(const std::string& sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::string text = sql;
  EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
      << sql;
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void StatementTest::SetUp() {
  OdbcTest::SetUp();
  connection_ = OpenConnection();
}

void StatementTest::TearDown() {
  pointers_.clear();
  plain_.reset();
  OdbcTest::TearDown();
}

PlainOdbc& StatementTest::Plain() {
  if (!plain_) plain_ = std::make_unique<PlainOdbc>(ZORVAN_SQLITE_DRIVER, Sandbox().DatabasePath());
  return *plain_;
}

int32_t StatementTest::AllocStmt(int32_t connectionID) {
  auto call = Call();
  call->AddLong(connectionID == 0 ? connection_ : connectionID);
  call->AddLong(0);
  EXPECT_EQ(call->Run(host::kODBC_SQLAllocStmt), SQL_SUCCESS);
  return call->Long(2);
}

int32_t StatementTest::ExecDirect(int32_t statementID, const std::string& sql) {
  auto call = Call();
  call->AddLong(statementID);
  call->AddText(sql);
  return call->Run(host::kODBC_SQLExecDirect);
}

int32_t StatementTest::Prepare(int32_t statementID, const std::string& sql) {
  auto call = Call();
  call->AddLong(statementID);
  call->AddText(sql);
  return call->Run(host::kODBC_SQLPrepare);
}

int32_t StatementTest::Execute(int32_t statementID) {
  return OnStatement(host::kODBC_SQLExecute, statementID);
}

int32_t StatementTest::FreeStmt(int32_t statementID, int32_t option) {
  auto call = Call();
  call->AddLong(statementID);
  call->AddLong(option);
  return call->Run(host::kODBC_SQLFreeStmt);
}

int32_t StatementTest::OnStatement(int32_t selector, int32_t statementID) {
  auto call = Call();
  call->AddLong(statementID);
  return call->Run(selector);
}

void* StatementTest::Keep(const PointerBlock* pointer) {
  pointers_.push_back(std::make_unique<host::PointerParameter>(Host(), pointer));
  return pointers_.back()->Entry();
}

void* StatementTest::PointerTo(const std::string& name) {
  const PointerBlock pointer = host::VariablePointer(name);
  return Keep(&pointer);
}

void* StatementTest::PointerToField(int16_t table, int16_t field) {
  const PointerBlock pointer = host::FieldPointer(table, field);
  return Keep(&pointer);
}

void* StatementTest::NilPointer() { return Keep(nullptr); }
