// Plain ODBC, outside the plug-in: what the driver itself answers, as the reference of tests.
#pragma once

#include <sql.h>

#include <functional>
#include <string>
#include <vector>

class PlainOdbc {
 public:
  // Connects with `connectionString` ("DSN=...;..."), through the driver manager the test
  // process links. Fails the test when it cannot.
  explicit PlainOdbc(const std::string& connectionString);
  ~PlainOdbc();
  PlainOdbc(const PlainOdbc&) = delete;
  PlainOdbc& operator=(const PlainOdbc&) = delete;

  SQLHDBC Connection() const { return dbc_; }
  using Rows = std::vector<std::vector<std::string>>;
  // Runs `sql`; returns its rows, every column read as text ("NULL" for a NULL).
  Rows Query(const std::string& sql);
  // The rows of the result set that `run` leaves on a new statement (a catalog call), read the
  // same way; `run` must succeed (`what` names it in a failure).
  Rows RowsOf(const std::function<SQLRETURN(SQLHSTMT)>& run, const std::string& what);
  // Runs `sql`, which must succeed.
  void Exec(const std::string& sql);
  // Runs `sql` with its one parameter marker bound to `bytes` as binary: no driver shares a
  // literal syntax for bytes.
  void ExecWithBytes(const std::string& sql, const std::string& bytes);
  // Runs `sql` and reads all its rows: "" when it succeeds, else the SQLSTATE it fails with.
  std::string Attempt(const std::string& sql);
  // Runs `sql` and reads all its rows, which must fail somewhere: the SQLSTATE it fails with.
  std::string FailingState(const std::string& sql);
  // The driver's first type name for an SQL type (SQLGetTypeInfo), with a length of `length`
  // (when not 0) where the type takes one: what a CREATE TABLE names. Empty when it has none.
  std::string ColumnType(SQLSMALLINT sqlType, int length);

 private:
  // Runs `sql` and reads every row into `rows`; on failure returns the SQLSTATE, else "".
  std::string Run(const std::string& sql, Rows* rows);
  // The same for any call that leaves a result set on the statement it is given.
  std::string Run(const std::function<SQLRETURN(SQLHSTMT)>& run, Rows* rows);
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};
