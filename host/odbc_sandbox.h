// A private ODBC configuration for one process, so that nothing depends on the machine's own
// /etc files: a temporary folder holding an odbcinst.ini with the SQLite3 driver, an odbc.ini with
// one data source on a database file in the same folder, and (when asked) the driver manager's
// trace. The driver manager reads both files when an environment is allocated, so make the sandbox
// before the plug-in is initialised. unixODBC and iODBC are set up differently: the templates come
// from config/ and config/iodbc/ respectively, and each has a trace format of its own.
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
  // folder and points the driver manager's variables at them. Throws std::runtime_error when it
  // cannot. Without a trace the driver manager writes nothing (credentials included) to any
  // file. The data source's database is `database` when one is given (it outlives the sandbox),
  // else a file in the folder.
  OdbcSandbox(const std::string& configDir, const std::string& sqliteDriver, bool trace,
              const std::string& database = "");
  // Removes the folder and restores the variables.
  ~OdbcSandbox();
  OdbcSandbox(const OdbcSandbox&) = delete;
  OdbcSandbox& operator=(const OdbcSandbox&) = delete;

  const std::string& Folder() const { return folder_; }
  // Appends the template `configDir/templateName`, its placeholders filled with `values`, to the
  // sandbox's `file` ("odbc.ini" or "odbcinst.ini"). Throws std::runtime_error when it cannot.
  void AppendTemplate(const std::string& configDir, const std::string& templateName,
                      const std::string& file,
                      const std::vector<std::pair<std::string, std::string>>& values);
  const std::string& DatabasePath() const { return database_; }

  // What the driver manager traced since the last call; empty without a trace. The trace holds
  // every argument of every call, credentials included: keep it to tests and to data sources
  // without secrets.
  std::string TakeTrace();

 private:
  std::string folder_;
  std::string database_;
  std::string traceFile_;
  std::size_t traceRead_ = 0;
  // The variables as they were, to restore them; no value when they were unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

// Keeps the driver manager's configuration library loaded until the process ends, also for
// configurations other than a sandbox's.
void KeepConfigurationLibraryLoaded();

}  // namespace host
