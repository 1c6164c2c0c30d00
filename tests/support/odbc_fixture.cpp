/*
 * Gives tests an ODBC sandbox and short calls for the connection commands. Each command helper
 * builds a fresh call, appends the parameters in the command's order and runs it.
 */
#include "odbc_fixture.h"

void OdbcTest::SetUp() {
  sandbox_ = std::make_unique<host::OdbcSandbox>(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, true);
  Configure(*sandbox_);
  PluginTest::SetUp();
}

int32_t OdbcTest::AllocConnect() {
  auto call = Call();
  // A placeholder: the command writes the new ID into this parameter, and Long counts parameters
  // from 1.
  call->AddLong(0);
  EXPECT_EQ(call->Run(host::kODBC_SQLAllocConnect), 0);
  return call->Long(1);
}

int32_t OdbcTest::Connect(int32_t connectionID, const std::string& dataSource) {
  auto call = Call();
  call->AddLong(connectionID);
  call->AddString(dataSource);
  call->AddString("");
  call->AddString("");
  return call->Run(host::kODBC_SQLConnect);
}

int32_t OdbcTest::OpenConnection() {
  const int32_t id = AllocConnect();
  // A failed connect is recorded without stopping the test, so the ID is returned either way.
  EXPECT_EQ(Connect(id), 0);
  return id;
}

int32_t OdbcTest::Disconnect(int32_t connectionID) {
  auto call = Call();
  call->AddLong(connectionID);
  return call->Run(host::kODBC_SQLDisconnect);
}

int32_t OdbcTest::EndTran(int32_t handleType, int32_t connectionID, int32_t completion) {
  auto call = Call();
  call->AddLong(handleType);
  call->AddLong(connectionID);
  call->AddLong(completion);
  return call->Run(host::kODBC_SQLEndTran);
}
