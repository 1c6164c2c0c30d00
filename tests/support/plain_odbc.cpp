/*
 * Runs SQL and catalog calls straight through ODBC and reads the results as text. Queries end up
 * in the Run overload that takes a function: it makes a statement, lets the function execute on
 * it, fetches the rows and frees the statement. Failure travels as an SQLSTATE string in which
 * empty means success, and the public calls differ in which outcome they expect. The type lookup
 * handles a statement of its own.
 */
#include "plain_odbc.h"

#include <gtest/gtest.h>
#include <sqlext.h>

namespace {

std::string FirstState(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[512];
  SQLSMALLINT length = 0;
  // A message longer than the buffer is cut with SQL_SUCCESS_WITH_INFO, which still counts as
  // success, so the state is kept.
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    return "";
  return reinterpret_cast<const char*>(state);
}

// Column `column` of the current row as text, "NULL" for a NULL; empty with `failed` set when the
// driver refuses it.
std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, bool* failed) {
  std::string value;
  char piece[4096];
  SQLLEN length = 0;
  SQLRETURN got;
  while (SQL_SUCCEEDED(got = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &length))) {
    if (length == SQL_NULL_DATA) return "NULL";
    // A piece that did not fit holds one byte less than the buffer, the last being the terminator.
    // For 10000 bytes the driver reports 10000, then 5905, then 1810 remaining, and the loop
    // appends 4095, 4095 and 1810.
    const std::size_t have = (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof piece))
                                 ? sizeof piece - 1
                                 : static_cast<std::size_t>(length);
    value.append(piece, have);
    // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means that more of the value is
    // waiting.
    if (got == SQL_SUCCESS) break;
  }
  *failed = got == SQL_ERROR;
  return value;
}

}  // namespace

PlainOdbc::PlainOdbc(const std::string& connectionString) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The version has to be set before a connection handle can be allocated on the environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  // ODBC takes the string through a non-const pointer, hence the copy.
  std::string in = connectionString;
  const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // The connection string names a data source or a file, never a password.
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << "plain connection with " << connectionString << ": "
                                 << FirstState(SQL_HANDLE_DBC, dbc_);
}

PlainOdbc::~PlainOdbc() {
  // A connection handle can be freed only once disconnected, and the environment only after its
  // connections.
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::string PlainOdbc::Run(const std::string& sql, Rows* rows) {
  return Run(
      [&](SQLHSTMT stmt) {
        std::string text = sql;
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      },
      rows);
}

std::string PlainOdbc::Run(const std::function<SQLRETURN(SQLHSTMT)>& run, Rows* rows) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::string failure;
  if (!SQL_SUCCEEDED(run(stmt))) {
    failure = FirstState(SQL_HANDLE_STMT, stmt);
    // An empty string would read as success, so a failure without a diagnostic record gets a
    // visible mark.
    if (failure.empty()) failure = "?";
  }
  SQLSMALLINT columns = 0;
  // Stays 0 for a statement without a result set, such as an INSERT, and the fetch loop is then
  // skipped, as fetching without a cursor is an error.
  if (failure.empty()) SQLNumResultCols(stmt, &columns);
  // This start value keeps the check after the loop quiet when nothing was fetched.
  SQLRETURN fetched = SQL_NO_DATA;
  while (failure.empty() && columns > 0 && SQL_SUCCEEDED(fetched = SQLFetch(stmt))) {
    std::vector<std::string> row;
    for (SQLUSMALLINT column = 1; column <= columns && failure.empty(); ++column) {
      bool failed = false;
      row.push_back(ColumnText(stmt, column, &failed));
      if (failed) failure = FirstState(SQL_HANDLE_STMT, stmt);
    }
    rows->push_back(row);
  }
  if (failure.empty() && fetched == SQL_ERROR) failure = FirstState(SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return failure;
}

PlainOdbc::Rows PlainOdbc::Query(const std::string& sql) {
  Rows rows;
  const std::string failure = Run(sql, &rows);
  EXPECT_EQ(failure, "") << sql;
  return rows;
}

PlainOdbc::Rows PlainOdbc::RowsOf(const std::function<SQLRETURN(SQLHSTMT)>& run,
                                  const std::string& what) {
  Rows rows;
  const std::string failure = Run(run, &rows);
  EXPECT_EQ(failure, "") << what;
  return rows;
}

void PlainOdbc::Exec(const std::string& sql) { Query(sql); }

void PlainOdbc::ExecWithBytes(const std::string& sql, const std::string& bytes) {
  std::string value = bytes;  // the driver reads it during the execution alone
  SQLLEN length = static_cast<SQLLEN>(value.size());
  Rows rows;
  const std::string failure = Run(
      [&](SQLHSTMT stmt) {
        // Binding stores the addresses of the bytes and of their length, which are read at
        // execution; both are locals of the enclosing method and so outlive the lambda.
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, value.size(), 0,
                         value.data(), length, &length);
        std::string text = sql;
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      },
      &rows);
  EXPECT_EQ(failure, "") << sql;
}

std::string PlainOdbc::Attempt(const std::string& sql) {
  Rows rows;
  return Run(sql, &rows);
}

std::string PlainOdbc::FailingState(const std::string& sql) {
  Rows rows;
  const std::string failure = Run(sql, &rows);
  EXPECT_NE(failure, "") << sql << " succeeded";
  return failure;
}

std::string PlainOdbc::ColumnType(SQLSMALLINT sqlType, int length) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::string type;
  if (SQL_SUCCEEDED(SQLGetTypeInfo(stmt, sqlType)) && SQL_SUCCEEDED(SQLFetch(stmt))) {
    bool failed = false;
    type = ColumnText(stmt, 1, &failed);
    const std::string parameters = ColumnText(stmt, 6, &failed);  // CREATE_PARAMS
    // With a length of 20, a type named varchar that lists a creation parameter becomes
    // varchar(20). A name that already has a parenthesis is left alone, as is a type whose
    // parameters are NULL or empty.
    if (length > 0 && parameters != "NULL" && !parameters.empty() &&
        type.find('(') == std::string::npos)
      type += "(" + std::to_string(length) + ")";
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return type;
}
