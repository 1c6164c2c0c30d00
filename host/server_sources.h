// The throwaway database servers of a test run (tests/servers/servers.sh starts them): whether
// each runs, and the data sources on it in a private ODBC configuration.
#pragma once

#include <string>

#include "odbc_sandbox.h"

namespace host {

// One server as the run's start-up left it. The password is made for the run: never print it.
struct ServerState {
  bool ready = false;
  std::string reason;  // why it is not ready
  std::string port;
  std::string user;
  std::string password;
};

// The server `key` ("POSTGRES", "MARIADB") from the state file that ZORVAN_SERVER_STATE names.
ServerState ReadServerState(const std::string& key);

struct ServerDrivers {
  std::string postgres;  // psqlODBC's ANSI library
  std::string mariadb;   // MariaDB Connector/ODBC
};

// Appends the server drivers and their data sources (config/odbcinst-servers.ini.in,
// odbc-servers.ini.in) to the sandbox; each test data source names `database`, which the caller
// makes through the ...Admin data source. A server that does not run gets data sources that lead
// nowhere.
void AddServerSources(OdbcSandbox& sandbox, const std::string& configDir,
                      const ServerDrivers& drivers, const std::string& database);

}  // namespace host
