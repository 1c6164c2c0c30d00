// Tests of statement commands: a connected ID on the sandbox's SQLite database, the statement
// commands as one-line calls, pointer parameters that live as long as the test, and a plain ODBC
// connection of the test's own to the same database, which answers the reference questions.
#pragma once

#include <sql.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "pointers.h"
#include "values.h"
#include "variable_store.h"

// Plain ODBC, outside the plug-in: what the driver itself answers.
class PlainOdbc {
 public:
  // Connects with the driver file and database path, through the driver manager the test
  // process links. Fails the test when it cannot.
  PlainOdbc(const std::string& driver, const std::string& database);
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

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

class StatementTest : public OdbcTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t Conn() const { return connection_; }
  PlainOdbc& Plain();

  // A new statement ID on `connectionID` (the sandbox's connection by default); must succeed.
  int32_t AllocStmt(int32_t connectionID = 0);
  int32_t ExecDirect(int32_t statementID, const std::string& sql);
  int32_t Prepare(int32_t statementID, const std::string& sql);
  int32_t Execute(int32_t statementID);
  int32_t FreeStmt(int32_t statementID, int32_t option);
  // Commands on the statement ID alone (ODBC_SQLCancel, ODBC_SQLCloseCursor, ...).
  int32_t OnStatement(int32_t selector, int32_t statementID);

  // Host variables by name, in the emulated host.
  void SetVar(const std::string& name, const PA_Variable& value) { Host().Variables().Set(name, value); }
  PA_Variable Var(const std::string& name) { return Host().Variables().Get(name); }
  // A pointer parameter to the variable `name` (nullptr: a nil pointer) or to a field, living as
  // long as the test; its entry goes into a CommandCall with AddRaw.
  void* PointerTo(const std::string& name);
  void* PointerToField(int16_t table, int16_t field);
  void* NilPointer();

 private:
  // The parameter copies the pointer record: the plug-in reads and rewrites the copy.
  void* Keep(const PointerBlock* pointer);
  int32_t connection_ = 0;
  std::unique_ptr<PlainOdbc> plain_;
  std::vector<std::unique_ptr<host::PointerParameter>> pointers_;
};
