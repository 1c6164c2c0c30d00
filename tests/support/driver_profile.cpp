#include "driver_profile.h"

#include <cstring>

#include "server_sources.h"

const std::vector<DriverProfile>& DriverProfiles() {
  static const std::vector<DriverProfile> profiles = {
      {"SQLite", "ZorvanDemo", "", "", "", "",
       "", "", "",
       true, 2, "25000", true, "", "HY008"},
      {"PostgreSQL", "ZorvanPostgres", "POSTGRES", "ZorvanPostgresAdmin", "CREATE DATABASE ",
       " ENCODING 'UTF8'",
       ";ConnSettings={SET client_encoding TO 'UTF8'}", "", "22P05",
       false, 0, "", false, "57014", "HY008"},
      {"MariaDB", "ZorvanMariaDB", "MARIADB", "ZorvanMariaDBAdmin", "CREATE DATABASE ",
       " CHARACTER SET utf8mb4",
       ";CHARSET=utf8mb4", "?", "",
       true, 0, "", true, "", "HY018"},
  };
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
  return ZORVAN_SQLITE_DRIVER;
}

std::string UnavailableReason(const DriverProfile& profile) {
  if (DriverLibrary(profile).empty())
    return std::string("the ") + profile.name + " ODBC driver is not installed";
  if (profile.Embedded()) return "";
  const host::ServerState state = host::ReadServerState(profile.serverKey);
  return state.ready ? "" : std::string(profile.name) + " server: " + state.reason;
}

std::vector<DriverParam> DriverParams(const std::vector<DriverProfile>& profiles, bool bothModes) {
  std::vector<DriverParam> params;
  for (const DriverProfile& profile : profiles) {
    params.push_back({profile, false, bothModes});
    if (bothModes) params.push_back({profile, true, bothModes});
  }
  return params;
}

std::string ParamName(const ::testing::TestParamInfo<DriverParam>& info) {
  std::string name = info.param.profile.name;
  if (info.param.bothModes) name += info.param.compiled ? "_Compiled" : "_Interpreted";
  return name;
}

void PrintTo(const DriverParam& param, std::ostream* out) {
  *out << ParamName(::testing::TestParamInfo<DriverParam>(param, 0));
}
