// zorvan-sql: runs SQL through the plug-in in the emulated host, as a host program would, and
// prints the results. See Usage() in options.cpp.
#include <sql.h>
#include <sqlext.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "command_numbers.h"
#include "connection_string.h"
#include "csv_printer.h"
#include "interruption.h"
#include "odbc_sandbox.h"
#include "options.h"
#include "plugin_session.h"
#include "private_data_source.h"
#include "progress.h"
#include "script.h"
#include "statement_runner.h"
#include "table_printer.h"

namespace zorvan_sql {
namespace {

std::optional<std::string> FromEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Walks ODBC_SQLDrivers or ODBC_SQLDataSources: each entry's name, then its description or
// attributes (a driver's attribute pairs are separated by NULs).
bool List(PluginSession& session, int32_t selector, const char* what) {
  for (int32_t direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    auto call = session.Call();
    call->AddLong(direction);
    call->AddEmptyText();
    call->AddEmptyText();
    const int32_t rc = call->Run(selector);
    if (rc == SQL_NO_DATA) return true;
    if (!session.Check(rc, what, HandleKind::kEnvironment, 0)) return false;
    std::string detail = call->Text(3);
    while (!detail.empty() && detail.back() == '\0') detail.pop_back();
    for (auto at = detail.find('\0'); at != std::string::npos; at = detail.find('\0', at))
      detail.replace(at, 1, "; ");
    std::cout << call->Text(2) << (detail.empty() ? "" : ": " + detail) << '\n';
  }
}

class Tool {
 public:
  explicit Tool(const Options& options)
      : options_(options), user_(options.user), password_(options.password) {}

  int Run() {
    host::KeepConfigurationLibraryLoaded();
    if (options_.listDrivers || options_.listDsns) {
      PluginSession session(ZORVAN_MODULE_PATH, std::cerr);
      bool ok = true;
      if (options_.listDrivers) ok = List(session, host::kODBC_SQLDrivers, "listing the drivers");
      if (options_.listDsns)
        ok = List(session, host::kODBC_SQLDataSources, "listing the data sources") && ok;
      return ok ? 0 : 1;
    }
    // The private configuration is read when the plug-in makes its environment: it comes first.
    // Its trace stays off: it would record the password.
    std::unique_ptr<host::OdbcSandbox> sandbox;
    std::unique_ptr<PrivateDataSource> privateSource;
    std::string dataSource = options_.dsn;
    if (options_.Embedded()) {
      sandbox = std::make_unique<host::OdbcSandbox>(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, false,
                                                    options_.database);
      dataSource = host::OdbcSandbox::kDataSource;
    } else if (!options_.connectString.empty()) {
      const ConnectionAttributes parsed = ParseConnectionString(options_.connectString);
      if (!parsed.error.empty()) {
        std::cerr << "zorvan-sql: --connect: " << parsed.error << '\n';
        return 2;
      }
      // The string's own credentials serve unless the options or the environment give others.
      if (user_.empty()) user_ = parsed.user;
      if (password_.empty()) password_ = parsed.password;
      privateSource = std::make_unique<PrivateDataSource>(parsed.attributes);
      dataSource = PrivateDataSource::kName;
    }
    // Host strings hold 255 characters: a longer name or password would arrive cut.
    for (const auto& [what, value] : {std::pair<const char*, const std::string&>("data source name", dataSource),
                                      {"user name", user_},
                                      {"password", password_}}) {
      if (DisplayWidth(value) > 255) {
        std::cerr << "zorvan-sql: the " << what << " is longer than the 255 characters a host string holds\n";
        return 2;
      }
    }
    PluginSession session(ZORVAN_MODULE_PATH, std::cerr, options_.compiled);
    const int32_t connectionID = Connect(session, dataSource);
    if (connectionID == 0) return 1;

    std::unique_ptr<ResultPrinter> printer;
    if (options_.format == Format::kCsv)
      printer = std::make_unique<CsvPrinter>(std::cout);
    else
      printer = std::make_unique<TablePrinter>(std::cout);
    Progress progress(stderr, Progress::StderrIsTerminal());
    StatementRunner runner(session, connectionID, *printer, progress, options_.blockSize);
    bool ok = Work(runner);
    std::cout.flush();
    // What was cut short did not succeed, even when no statement failed.
    ok = ok && !StopRequested();
    if (Interrupted()) std::cerr << "zorvan-sql: interrupted\n";

    auto disconnect = session.Call();
    disconnect->AddLong(connectionID);
    const bool disconnected = session.Check(disconnect->Run(host::kODBC_SQLDisconnect),
                                            "disconnecting", HandleKind::kConnection, connectionID);
    return ok && disconnected && session.HostRulesKept() ? 0 : 1;
  }

 private:
  // The connected ID, or 0 when the connection failed (reported).
  int32_t Connect(PluginSession& session, const std::string& dataSource) {
    auto alloc = session.Call();
    alloc->AddLong(0);
    if (!session.Check(alloc->Run(host::kODBC_SQLAllocConnect), "allocating a connection",
                       HandleKind::kEnvironment, 0))
      return 0;
    const int32_t id = alloc->Long(1);
    auto connect = session.Call();
    connect->AddLong(id);
    connect->AddString(dataSource);
    connect->AddString(user_);
    connect->AddString(password_);
    const std::string what = options_.connectString.empty()
                                 ? "connecting to " + dataSource
                                 : std::string("connecting with the connection string");
    if (session.Check(connect->Run(host::kODBC_SQLConnect), what, HandleKind::kConnection, id))
      return id;
    auto disconnect = session.Call();
    disconnect->AddLong(id);
    disconnect->Run(host::kODBC_SQLDisconnect);
    return 0;
  }

  bool Work(StatementRunner& runner) {
    if (options_.tables || options_.columnsOf) {
      bool ok = true;
      if (options_.tables) ok = runner.Tables();
      if (options_.columnsOf && (ok || options_.keepGoing))
        ok = runner.Columns(*options_.columnsOf) && ok;
      return ok;
    }
    failed_ = false;
    if (options_.sources.empty()) return Source(runner, std::cin, "stdin") && !failed_;
    int executeCount = 0;
    for (const SqlSource& source : options_.sources) executeCount += source.file ? 0 : 1;
    int executeNumber = 0;
    for (const SqlSource& source : options_.sources) {
      bool ok = true;
      if (!source.file) {
        ++executeNumber;
        std::istringstream text(source.text);
        ok = Source(runner, text, executeCount > 1 ? "-e#" + std::to_string(executeNumber) : "-e");
      } else if (source.text == "-") {
        ok = Source(runner, std::cin, "stdin");
      } else {
        std::ifstream file(source.text, std::ios::binary);
        if (!file) {
          std::cerr << "error: cannot read " << source.text << ": " << std::strerror(errno) << '\n';
          return false;
        }
        ok = Source(runner, file, source.text);
      }
      if (!ok) return false;
    }
    return !failed_;
  }

  // Runs the statements of one source as each one's last line arrives; false when the run must
  // stop. Failures name the source and the statement's line.
  bool Source(StatementRunner& runner, std::istream& in, const std::string& name) {
    ScriptSplitter splitter;
    auto run = [&](const std::vector<SqlStatement>& statements) {
      for (const SqlStatement& statement : statements) {
        runner.Session().SetLocation(name + ":" + std::to_string(statement.line) + ": ");
        if (!Statement(runner, statement.sql)) return false;
      }
      return true;
    };
    for (std::string line; std::getline(in, line);)
      if (!run(splitter.Line(line))) return false;
    return run(splitter.Finish());
  }

  // Runs one statement; false when the script must stop.
  bool Statement(StatementRunner& runner, const std::string& sql) {
    std::cout.flush();
    if (StopRequested()) {
      failed_ = true;
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = runner.Run(sql);
    std::cout.flush();
    if (options_.timing)
      std::cerr << "time: "
                << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count()
                << " ms\n";
    if (ok) return true;
    failed_ = true;
    return options_.keepGoing && !StopRequested();
  }

  const Options& options_;
  std::string user_;
  std::string password_;
  bool failed_ = false;
};

}  // namespace
}  // namespace zorvan_sql

int main(int argc, char** argv) {
  using namespace zorvan_sql;
  const ParsedOptions parsed =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), FromEnvironment);
  if (!parsed.error.empty()) {
    std::cerr << "zorvan-sql: " << parsed.error << " (see --help)\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << Usage();
    return 0;
  }
  WatchForInterruption();
  try {
    Tool tool(parsed.options);
    return tool.Run();
  } catch (const std::exception& e) {
    std::cerr << "zorvan-sql: " << e.what() << '\n';
    return 1;
  }
}
