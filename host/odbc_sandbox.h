// A private ODBC configuration for one process, so that nothing depends on the machine's own
// /etc files: a temporary folder holding an odbcinst.ini with the SQLite3 driver, an odbc.ini with
// one data source on a database file in the same folder, and (when asked) the driver manager's
// trace. unixODBC reads the drivers from the odbcinst.ini of the ODBCSYSINI folder and the user
// data sources from the ODBCINI file; both are read when an environment is allocated, so make the
// sandbox before the plug-in is initialised.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

class OdbcSandbox {
 public:
  // The data source and the driver entry the templates declare.
  static constexpr const char* kDataSource = "ZorvanDemo";
  static constexpr const char* kDriver = "SQLite3";

  // Fills the templates of `configDir` (odbcinst.ini.in, odbc.ini.in) into a new temporary
  // folder and sets ODBCSYSINI and ODBCINI. Throws std::runtime_error when it cannot.
  OdbcSandbox(const std::string& configDir, const std::string& sqliteDriver, bool trace);
  // Removes the folder and restores the two variables.
  ~OdbcSandbox();
  OdbcSandbox(const OdbcSandbox&) = delete;
  OdbcSandbox& operator=(const OdbcSandbox&) = delete;

  const std::string& Folder() const { return folder_; }
  // Appends the template `configDir/templateName`, its placeholders filled with `values`, to the
  // sandbox's `file` ("odbc.ini" or "odbcinst.ini"). Throws std::runtime_error when it cannot.
  void AppendTemplate(const std::string& configDir, const std::string& templateName,
                      const std::string& file,
                      const std::vector<std::pair<std::string, std::string>>& values);
  std::string DatabasePath() const { return folder_ + "/demo.db"; }

  // What the driver manager traced since the last call; empty without a trace. The trace holds
  // every argument of every call, credentials included: keep it to tests and to data sources
  // without secrets.
  std::string TakeTrace();

 private:
  std::string folder_;
  std::string traceFile_;
  std::size_t traceRead_ = 0;
  // The variables as they were, to restore them; no value when they were unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

// The diagnostics in a stretch of trace: the SQLSTATE and message of each record the driver
// manager posted ("IM002", "IM001 not supported"), in order.
std::vector<std::string> TraceDiagnostics(const std::string& trace);
// How many ODBC functions a stretch of trace shows being entered.
int TraceCalls(const std::string& trace);

}  // namespace host
