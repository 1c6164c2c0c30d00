/*
 * Describes the database drivers the tests run on and builds the parameter lists that repeat a
 * suite over them. DriverProfiles holds the set this build allows, ServerProfiles narrows it to
 * those that need a server, and UnavailableReason finds out at run time whether one can be used
 * here. DriverParams and CharsetParams multiply the profiles by mode or character set, and
 * ParamName turns each combination into a test name.
 */
#include "driver_profile.h"

#include <cstring>

#include "server_sources.h"

namespace {

DriverProfile SqliteProfile() {
  DriverProfile p;
  p.name = "SQLite";
  p.dataSource = p.blockDataSource = p.defaultDataSource = "ZorvanDemo";
  return p;
}

DriverProfile PostgresProfile() {
  DriverProfile p;
  p.name = "PostgreSQL";
  p.dataSource = "ZorvanPostgres";
  p.serverKey = "POSTGRES";
  p.adminDataSource = "ZorvanPostgresAdmin";
  p.createDatabase = "CREATE DATABASE ";
  // Starts with a space because the fixture joins it straight onto the database name.
  p.createOptions = " ENCODING 'UTF8'";
  p.blockDataSource = "ZorvanPostgresBlocks";
  p.defaultDataSource = "ZorvanPostgresDefault";
  p.noCredentialsDataSource = "ZorvanPostgresNoCredentials";
  p.utf8ClientAttributes = ";ConnSettings={SET client_encoding TO 'UTF8'}";
  p.unmappableState = "22P05";
  // The fixture's StoredHex puts the column name in place of the braces; upper matches the digits
  // of UpperHex.
  p.storedHex = "upper(encode(convert_to({}, 'UTF8'), 'hex'))";
  p.sleepLong = "SELECT pg_sleep(120)";
  // Leaves out the asking session, so that ending the listed ones does not cut the caller's own
  // connection.
  p.otherSessions =
      "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()";
  p.endSession = "SELECT pg_terminate_backend({})";
  return p;
}

// Not called when ZORVAN_IODBC is defined; the attribute keeps that build free of an
// unused-function warning.
[[maybe_unused]] DriverProfile MariadbProfile() {
  DriverProfile p;
  p.name = "MariaDB";
  p.dataSource = p.blockDataSource = "ZorvanMariaDB";  // it holds every result whole
  p.serverKey = "MARIADB";
  p.adminDataSource = "ZorvanMariaDBAdmin";
  p.defaultDataSource = "ZorvanMariaDBDefault";
  p.noCredentialsDataSource = "ZorvanMariaDBNoCredentials";
  p.createDatabase = "CREATE DATABASE ";
  p.createOptions = " CHARACTER SET utf8mb4";
  p.utf8ClientAttributes = ";CHARSET=utf8mb4";
  p.unmappableReadsAs = "?";
  p.beginTransaction = "START TRANSACTION";
  p.sleepLong = "SELECT SLEEP(120)";
  p.otherSessions =
      "SELECT id FROM information_schema.processlist WHERE db = DATABASE() AND id <> "
      "CONNECTION_ID()";
  p.endSession = "KILL CONNECTION {}";
  p.faultsOnASecondFailureAfterAMissingParameter = true;
  return p;
}

}  // namespace

const std::vector<DriverProfile>& DriverProfiles() {
#ifndef ZORVAN_IODBC
  static const std::vector<DriverProfile> profiles = {SqliteProfile(), PostgresProfile(),
                                                      MariadbProfile()};
#else
  // Debian's MariaDB Connector/ODBC is built for unixODBC: under iODBC every connect fails with
  // no diagnostic, a plain C program's included, so its suites run in the unixODBC builds only.
  static const std::vector<DriverProfile> profiles = {SqliteProfile(), PostgresProfile()};
#endif
  return profiles;
}

std::vector<DriverProfile> ServerProfiles() {
  std::vector<DriverProfile> servers;
  for (const DriverProfile& profile : DriverProfiles())
    if (!profile.Embedded()) servers.push_back(profile);
  return servers;
}

std::string DriverLibrary(const DriverProfile& profile) {
  const std::string name = profile.name;
  if (name == "PostgreSQL") return ZORVAN_POSTGRES_DRIVER;
  if (name == "MariaDB") return ZORVAN_MARIADB_DRIVER;
  // Any other name ends up here, so a new profile needs a line of its own above.
  return ZORVAN_SQLITE_DRIVER;
}

std::string UnavailableReason(const DriverProfile& profile) {
  // An empty path stands for a driver that is not installed, which rules out the rest. An empty
  // answer means the driver can run.
  if (DriverLibrary(profile).empty())
    return std::string("the ") + profile.name + " ODBC driver is not installed";
  if (profile.Embedded()) return "";
  const host::ServerState state = host::ReadServerState(profile.serverKey);
  return state.ready ? "" : std::string(profile.name) + " server: " + state.reason;
}

std::vector<DriverParam> DriverParams(const std::vector<DriverProfile>& profiles, bool bothModes) {
  std::vector<DriverParam> params;
  for (const DriverProfile& profile : profiles) {
    // bothModes travels with each parameter so that ParamName adds the mode only when a suite has
    // both: SQLite alone, or SQLite_Interpreted and SQLite_Compiled.
    params.push_back({profile, false, bothModes});
    if (bothModes) params.push_back({profile, true, bothModes});
  }
  return params;
}

std::vector<DriverParam> CharsetParams(const std::vector<DriverProfile>& profiles) {
  std::vector<DriverParam> params;
  for (const DriverProfile& profile : profiles)
    for (const host::Charsets charsets : {host::Charsets::kClassic, host::Charsets::kUtf8})
      params.push_back({profile, false, false, charsets, true});
  return params;
}

std::string ParamName(const ::testing::TestParamInfo<DriverParam>& info) {
  std::string name = info.param.profile.name;
  if (info.param.bothModes) name += info.param.compiled ? "_Compiled" : "_Interpreted";
  if (info.param.bothCharsets) name += info.param.charsets == host::Charsets::kUtf8 ? "_Utf8" : "_Classic";
  return name;
}

// GoogleTest picks this up when it prints a parameter, instead of dumping the object's bytes. The
// index 0 is a filler that ParamName does not read.
void PrintTo(const DriverParam& param, std::ostream* out) {
  *out << ParamName(::testing::TestParamInfo<DriverParam>(param, 0));
}
