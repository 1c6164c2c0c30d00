/*
 * Opens one connection per test and wraps the statement commands in short calls. Helpers that take
 * a statement ID return the command's own result, so that a test can expect failures too;
 * allocation checks its result and returns the new ID. Pointer parameters are owned by the fixture
 * until tear-down.
 */
#include "statement_fixture.h"

#include <sqlext.h>

#include "command_numbers.h"

void StatementTest::SetUp() {
  DriverTest::SetUp();
  // A skip or fatal failure in the base set-up only returns from that function, so it has to be
  // checked here before a command is run.
  if (IsSkipped() || HasFatalFailure()) return;
  connection_ = OpenConnection();
}

void StatementTest::TearDown() {
  // The parameters were made from the host, so they go before the base tear-down.
  pointers_.clear();
  DriverTest::TearDown();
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
  // Held by unique_ptr so that a growing vector does not move earlier parameters.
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
