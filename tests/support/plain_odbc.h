// Plain ODBC, outside the plug-in: what the driver itself answers, as the reference of tests.
#pragma once

#include <sql.h>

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
  // Runs `sql`; returns its rows, every column read as text ("NULL" for a NULL).
  std::vector<std::vector<std::string>> Query(const std::string& sql);
  // Runs `sql`, which must succeed.
  void Exec(const std::string& sql);
  // Runs `sql` and reads all its rows, which must fail somewhere: the SQLSTATE it fails with.
  std::string FailingState(const std::string& sql);
  // The driver's first type name for an SQL type (SQLGetTypeInfo), with a length of `length`
  // (when not 0) where the type takes one: what a CREATE TABLE names. Empty when it has none.
  std::string ColumnType(SQLSMALLINT sqlType, int length);

 private:
  // Runs `sql` and reads every row into `rows`; on failure returns the SQLSTATE, else "".
  std::string Run(const std::string& sql, std::vector<std::vector<std::string>>* rows);
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};
