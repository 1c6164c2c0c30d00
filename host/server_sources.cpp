/*
 * Turns the test servers' state file into entries of a private ODBC configuration. ReadServerState
 * gathers one server's values; AddServerSources calls it for both servers and fills two templates
 * with the results. A server that is not ready raises no error here: its values go in as read,
 * empty where the file gave none.
 */
#include "server_sources.h"

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace host {

ServerState ReadServerState(const std::string& key) {
  ServerState state;
  const char* path = std::getenv("ZORVAN_SERVER_STATE");
  if (path == nullptr || *path == '\0') {
    state.reason = "no test servers were started (run the tests through ctest)";
    return state;
  }
  std::ifstream in(path);
  if (!in) {
    state.reason = "no test servers were started (no state file)";
    return state;
  }
  // Stands unless a REASON line replaces it, so a file without lines for this key still explains
  // itself.
  state.reason = "the servers' start-up says nothing of " + key;
  const std::string prefix = key + "_";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // For "POSTGRES_PORT=5433" the prefix is 9 long and the sign at 13, giving "PORT" and "5433".
    // The first sign splits the line, so a value may contain more.
    const std::string name = line.substr(prefix.size(), equals - prefix.size());
    const std::string value = line.substr(equals + 1);
    if (name == "READY") state.ready = value == "1";
    else if (name == "REASON") state.reason = value;
    else if (name == "PORT") state.port = value;
    else if (name == "USER") state.user = value;
    else if (name == "PASSWORD") state.password = value;
  }
  // Done after the loop because READY and REASON may come in either order.
  if (state.ready) state.reason.clear();
  return state;
}

void AddServerSources(OdbcSandbox& sandbox, const std::string& configDir,
                      const ServerDrivers& drivers, const std::string& database) {
  std::vector<std::pair<std::string, std::string>> values = {
      {"POSTGRES_DRIVER", drivers.postgres}, {"MARIADB_DRIVER", drivers.mariadb}};
  for (const char* key : {"POSTGRES", "MARIADB"}) {
    const ServerState state = ReadServerState(key);
    const std::string prefix = std::string(key) + "_";
    values.insert(values.end(), {{prefix + "PORT", state.port},
                                 {prefix + "USER", state.user},
                                 {prefix + "PASSWORD", state.password},
                                 {prefix + "DATABASE", database}});
  }
  sandbox.AppendTemplate(configDir, "odbcinst-servers.ini.in", "odbcinst.ini", values);
  sandbox.AppendTemplate(configDir, "odbc-servers.ini.in", "odbc.ini", values);
}

}  // namespace host
