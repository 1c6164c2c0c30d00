#include "odbc_sandbox.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run_folders.h"

namespace host {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Replaces every @NAME@ of the template; a placeholder left unfilled is a broken template.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string placeholder = "@" + name + "@";
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
      text.replace(at, placeholder.size(), value);
  }
  for (auto open = text.find('@'); open != std::string::npos; open = text.find('@', open + 1)) {
    const auto close = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", open + 1);
    if (close != std::string::npos && close > open + 1 && text[close] == '@')
      throw std::runtime_error("the template's " + text.substr(open, close - open + 1) +
                               " has no value");
  }
  return text;
}

}  // namespace

OdbcSandbox::OdbcSandbox(const std::string& configDir, const std::string& sqliteDriver,
                         bool trace, const std::string& database) {
  folder_ = NewRunFolder("odbc");
  database_ = database.empty() ? folder_ + "/demo.db" : database;
  try {
    traceFile_ = folder_ + "/trace.log";
    WriteFile(folder_ + "/odbcinst.ini",
              Fill(ReadFile(configDir + "/odbcinst.ini.in"), {{"TRACE", trace ? "Yes" : "No"},
                                                              {"TRACE_FILE", traceFile_},
                                                              {"SQLITE_DRIVER", sqliteDriver}}));
    WriteFile(folder_ + "/odbc.ini",
              Fill(ReadFile(configDir + "/odbc.ini.in"), {{"TRACE", trace ? "Yes" : "No"},
                                                          {"TRACE_FILE", traceFile_},
                                                          {"DATABASE", DatabasePath()}}));
  } catch (...) {
    RemoveRunFolder(folder_);
    throw;
  }
  const std::string odbcIni = folder_ + "/odbc.ini";
  const std::string odbcinstIni = folder_ + "/odbcinst.ini";
  // unixODBC takes the folder of odbcinst.ini and the user's odbc.ini; iODBC both files, for the
  // user and for the system. The SQLite3 driver reads its data source through unixODBC's
  // configuration library whichever driver manager loaded it, so unixODBC's are always set.
  std::vector<std::pair<std::string, std::string>> variables = {{"ODBCSYSINI", folder_},
                                                                {"ODBCINI", odbcIni}};
#ifdef ZORVAN_IODBC
  for (const char* name : {"ODBCINSTINI", "SYSODBCINSTINI"})
    variables.emplace_back(name, odbcinstIni);
  variables.emplace_back("SYSODBCINI", odbcIni);
#endif
  for (const auto& variable : variables) {
    const char* old = std::getenv(variable.first.c_str());
    savedVariables_.emplace_back(variable.first,
                                 old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  }
  KeepConfigurationLibraryLoaded();
  for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
}

OdbcSandbox::~OdbcSandbox() {
  for (const auto& [name, value] : savedVariables_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  RemoveRunFolder(folder_);
}

void OdbcSandbox::AppendTemplate(const std::string& configDir, const std::string& templateName,
                                 const std::string& file,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string path = folder_ + "/" + file;
  WriteFile(path, ReadFile(path) + "\n" + Fill(ReadFile(configDir + "/" + templateName), values));
}

std::string OdbcSandbox::TakeTrace() {
  std::ifstream in(traceFile_, std::ios::binary);
  if (!in) return "";
  in.seekg(static_cast<std::streamoff>(traceRead_));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  traceRead_ += bytes.str().size();
  return bytes.str();
}

void KeepConfigurationLibraryLoaded() {
  // The SQLite3 driver loads the configuration library itself when it connects and unloads it
  // when it disconnects; what that library keeps for itself would then belong to no loaded
  // library, and the leak checker could no longer tell whose it is. Keep it loaded for the life
  // of the process, as the driver manager is kept.
  static void* const configurationLibrary = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  (void)configurationLibrary;
}

}  // namespace host
