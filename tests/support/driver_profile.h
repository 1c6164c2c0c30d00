// The drivers the module tests run on, and what differs between them that the driver cannot be
// asked (what it can be asked, tests ask it through PlainOdbc: its type names, its own answer
// to the same call).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "charset.h"

struct DriverProfile {
  const char* name = "";        // in test names: Drivers/Suite.Test/PostgreSQL
  const char* dataSource = "";  // in the sandbox: what tests connect to
  // The server's key in the run's state file, and the data source where a test's own database is
  // made; both empty for the embedded database, which is a file of the test's own.
  const char* serverKey = "";
  const char* adminDataSource = "";
  const char* createDatabase = "";  // followed by the name of the database, then createOptions
  const char* createOptions = "";
  // A data source on the same database whose driver reads a result from the server in blocks
  // of 10 rows, where it can.
  const char* blockDataSource = "";
  // A data source on the same database left at the driver's defaults (no character set named),
  // for a host whose sets are UTF-8.
  const char* defaultDataSource = "";
  // A data source on the same database with no user or password of its own (servers only).
  const char* noCredentialsDataSource = "";

  // Characters. The data sources speak Windows-1252. Connection-string attributes for a plain
  // client that speaks UTF-8 to the same database (servers only: the embedded driver stores the
  // bytes it is given).
  const char* utf8ClientAttributes = "";
  // A stored character with no Windows-1252 counterpart, read through the data source: either the
  // replacement the server sends, or (when empty) the SQLSTATE the read fails with.
  const char* unmappableReadsAs = "";
  const char* unmappableState = "";
  // SQL for the stored bytes of a text column (in place of {}) in upper-case hex: what any other
  // client of the database reads there.
  const char* storedHex = "hex({})";

  // SQL that differs.
  const char* beginTransaction = "BEGIN";
  // A statement that runs two minutes: far beyond a one-second query timeout, however loaded the
  // machine.
  const char* sleepLong = "";
  // The sessions on the test's database other than the asking one, and the statement that ends
  // one, its ID in place of {}.
  const char* otherSessions = "";
  const char* endSession = "";

  // A driver fault: a statement whose execution failed for want of a bound parameter, then failed
  // again, reads freed memory (MariaDB Connector/ODBC 3.1). Its test expects the crash, so that a
  // driver without the fault is noticed.
  bool faultsOnASecondFailureAfterAMissingParameter = false;

  bool Embedded() const { return *serverKey == '\0'; }
};

const std::vector<DriverProfile>& DriverProfiles();
// The profiles of the database servers, for behaviour the embedded database does not have.
std::vector<DriverProfile> ServerProfiles();
// The driver library for a profile; empty when it is not installed.
std::string DriverLibrary(const DriverProfile& profile);
// Why the profile's tests cannot run here; empty when they can.
std::string UnavailableReason(const DriverProfile& profile);

// What a module test runs on: a driver, and the host's database mode where it matters.
struct DriverParam {
  DriverProfile profile;
  bool compiled;
  bool bothModes;  // shown in the test's name
  // The host's character sets; shown in the test's name for suites run in both.
  host::Charsets charsets = host::Charsets::kClassic;
  bool bothCharsets = false;
};
std::vector<DriverParam> DriverParams(const std::vector<DriverProfile>& profiles, bool bothModes);
// Each profile once with the classic sets and once with UTF-8 (Drivers/Suite.Test/MariaDB_Utf8).
std::vector<DriverParam> CharsetParams(const std::vector<DriverProfile>& profiles);
std::string ParamName(const ::testing::TestParamInfo<DriverParam>& info);
// How gtest shows a parameter: its name, not its bytes.
void PrintTo(const DriverParam& param, std::ostream* out);

// A suite of TEST_P bodies on DriverTest, run once per driver (Drivers/Suite.Test/MariaDB), per
// server only, or per driver in an interpreted and a compiled database
// (Drivers/Suite.Test/MariaDB_Compiled).
#define INSTANTIATE_ON_EVERY_DRIVER(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                 \
                           ::testing::ValuesIn(DriverParams(DriverProfiles(), false)), ParamName)
#define INSTANTIATE_ON_EVERY_SERVER(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(Servers, Suite,                                                 \
                           ::testing::ValuesIn(DriverParams(ServerProfiles(), false)), ParamName)
#define INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Suite)                                   \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                 \
                           ::testing::ValuesIn(DriverParams(DriverProfiles(), true)), ParamName)
#define INSTANTIATE_IN_BOTH_CHARSETS_ON_EVERY_DRIVER(Suite)                                \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                 \
                           ::testing::ValuesIn(CharsetParams(DriverProfiles())), ParamName)
// For suites whose SQL is still the embedded database's own.
#define INSTANTIATE_ON_EMBEDDED(Suite)                                                     \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Embedded, Suite,                                                                     \
      ::testing::ValuesIn(DriverParams({DriverProfiles().front()}, false)), ParamName)
#define INSTANTIATE_IN_BOTH_MODES_ON_EMBEDDED(Suite)                                       \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Embedded, Suite,                                                                     \
      ::testing::ValuesIn(DriverParams({DriverProfiles().front()}, true)), ParamName)
