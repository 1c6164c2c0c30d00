// Module tests run once per driver (see driver_profile.h): the sandbox gets the profile's data
// source, on a database of the test's own, and DataSource() names it. A driver that cannot run
// here skips its tests with the reason; under CI=true they fail instead. The host's database is
// interpreted or compiled as the parameter says.
//
//   class MySuite : public DriverTest {};
//   TEST_P(MySuite, Something) { ... Connect(AllocConnect()) ... Plain().Query(...) ... }
//   INSTANTIATE_ON_EVERY_DRIVER(MySuite);
#pragma once

#include <memory>
#include <string>

#include "driver_profile.h"
#include "odbc_fixture.h"
#include "plain_odbc.h"

// Every database a server test creates for itself starts with this.
inline constexpr const char* kTestDatabasePrefix = "zt_";

// Bytes in upper-case hex, as DriverTest::StoredHex answers them.
std::string UpperHex(const std::string& bytes);

class DriverTest : public OdbcTest, public ::testing::WithParamInterface<DriverParam> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Adds the server data sources and makes the test's database; an override calls it first.
  void Configure(host::OdbcSandbox& sandbox) override;

  const DriverProfile& Profile() const { return GetParam().profile; }
  // The profile's data source; with the UTF-8 sets, the one left at the driver's defaults.
  std::string DataSource() const override;
  host::Charsets CharacterSets() const override { return GetParam().charsets; }
  // A plain ODBC connection of the test's own to the same database, for the driver's reference
  // answers; made on first use.
  PlainOdbc& Plain();
  // Another plain connection to the same database, with more connection-string attributes.
  std::unique_ptr<PlainOdbc> PlainWith(const std::string& attributes);
  // A plain connection to the data source left at the driver's defaults: another program that
  // speaks UTF-8 to the same database.
  std::unique_ptr<PlainOdbc> Utf8Client();
  // The bytes stored in `column` of the row `where` picks, in upper-case hex ("no row" for none).
  std::string StoredHex(const std::string& table, const std::string& column, const std::string& where);

 private:
  std::unique_ptr<PlainOdbc> plain_;
  std::unique_ptr<PlainOdbc> admin_;  // the connection that made the test's database
};
