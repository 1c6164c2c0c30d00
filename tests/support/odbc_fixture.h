// A loaded and initialised plug-in whose driver manager sees only a private ODBC configuration:
// the SQLite3 driver and one data source on a database file in a temporary folder, with the
// driver manager's trace on so that tests can see which ODBC calls a command made.
#pragma once

#include <memory>
#include <string>

#include "command_numbers.h"
#include "odbc_sandbox.h"
#include "plugin_fixture.h"

class OdbcTest : public PluginTest {
 protected:
  void SetUp() override;
  // Changes to the configuration go here: it runs before the plug-in is initialised.
  virtual void Configure(host::OdbcSandbox& /*sandbox*/) {}

  host::OdbcSandbox& Sandbox() { return *sandbox_; }
  // The trace written since the last call: what the driver manager was asked meanwhile.
  std::string Trace() { return sandbox_->TakeTrace(); }

  // A new connection ID (the command must succeed).
  int32_t AllocConnect();
  // The data source tests connect to unless they name one.
  virtual std::string DataSource() const { return host::OdbcSandbox::kDataSource; }
  // ODBC_SQLConnect's result for a data source, with no user name and no password.
  int32_t Connect(int32_t connectionID) { return Connect(connectionID, DataSource()); }
  int32_t Connect(int32_t connectionID, const std::string& dataSource);
  // A connected ID.
  int32_t OpenConnection();
  int32_t Disconnect(int32_t connectionID);
  int32_t EndTran(int32_t handleType, int32_t connectionID, int32_t completion = 0 /* commit */);

 private:
  // Made before the plug-in is initialised: the driver manager reads the configuration then.
  std::unique_ptr<host::OdbcSandbox> sandbox_;
};
