// Tests of statement commands, once per driver: a connected ID on the profile's database, the
// statement commands as one-line calls, and pointer parameters that live as long as the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "pointers.h"
#include "values.h"
#include "variable_store.h"

class StatementTest : public DriverTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t Conn() const { return connection_; }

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
  std::vector<std::unique_ptr<host::PointerParameter>> pointers_;
};
