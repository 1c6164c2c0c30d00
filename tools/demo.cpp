// The demo: the plug-in in the emulated host, against the embedded SQLite data source of a
// private ODBC configuration. It lists the drivers and data sources, connects, ends a
// transaction and disconnects, printing each command and its result; when one fails, its error
// handler reports and the driver manager's diagnostics are shown.
//
//   demo                        the embedded data source
//   demo --data-source NAME     another data source name (an unknown one shows a failure)
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_call.h"
#include "command_numbers.h"
#include "emulated_host.h"
#include "method_registry.h"
#include "odbc_sandbox.h"
#include "odbc_trace.h"
#include "values.h"

namespace {

std::string ResultName(int32_t rc) {
  switch (rc) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    default: return "plug-in error " + std::to_string(rc);
  }
}

// A driver's attribute list separates its pairs with NULs.
std::string Readable(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
    text.replace(at, 1, "; ");
  return text;
}

class Demo {
 public:
  Demo() : sandbox_(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, true) {}

  int Run(const std::string& dataSource) {
    std::cout << "private ODBC configuration in " << sandbox_.Folder() << '\n';
    host_.EchoAlerts(true);
    if (!host_.Load(ZORVAN_MODULE_PATH)) {
      std::cout << "cannot load " << ZORVAN_MODULE_PATH << ": " << host_.LoadError() << '\n';
      return 1;
    }
    std::cout << "loaded " << ZORVAN_MODULE_PATH << "; initialisation answered "
              << host_.Initialise(-1) << '\n';
    Consumed();
    SetErrorHandler();

    List("drivers", host::kODBC_SQLDrivers);
    List("data sources", host::kODBC_SQLDataSources);

    auto alloc = Call();
    alloc->AddLong(0);
    if (!Succeeded("ODBC_SQLAllocConnect", alloc->Run(host::kODBC_SQLAllocConnect))) return 1;
    const int32_t id = alloc->Long(1);
    std::cout << "  connection ID " << id << '\n';

    auto connect = Call();
    connect->AddLong(id);
    connect->AddString(dataSource);
    connect->AddString("");
    connect->AddString("");
    const bool connected = Succeeded("ODBC_SQLConnect to " + dataSource +
                                         " (no user name, no password)",
                                     connect->Run(host::kODBC_SQLConnect));
    if (connected) {
      auto commit = Call();
      commit->AddLong(SQL_HANDLE_DBC);
      commit->AddLong(id);
      commit->AddLong(SQL_COMMIT);
      Succeeded("ODBC_SQLEndTran, commit", commit->Run(host::kODBC_SQLEndTran));
    }
    auto disconnect = Call();
    disconnect->AddLong(id);
    const bool disconnected =
        Succeeded("ODBC_SQLDisconnect", disconnect->Run(host::kODBC_SQLDisconnect));
    return connected && disconnected ? 0 : 1;
  }

 private:
  std::unique_ptr<host::CommandCall> Call() { return std::make_unique<host::CommandCall>(host_); }

  // The program's error handler: a host method that the plug-in runs, inside the failing command,
  // with the code and the plug-in's message (empty for an ODBC error).
  void SetErrorHandler() {
    host_.Methods().Add("OnODBCError", [](const std::vector<PA_Variable>& parameters) {
      if (parameters.size() == 2)
        std::cout << "  error handler: code " << host::LongintOf(parameters[0]) << ", message \""
                  << host::StringOf(parameters[1]) << "\"\n";
      return host::UndefinedValue();
    });
    auto call = Call();
    call->AddString("OnODBCError");
    call->Run(host::kODBC_SetErrorHandler);
    std::cout << "ODBC_SetErrorHandler: OnODBCError\n";
  }

  // Forgets what the driver manager traced so far.
  void Consumed() { sandbox_.TakeTrace(); }

  // Prints a command's result and, when it failed, what the driver manager posted for it.
  bool Succeeded(const std::string& what, int32_t rc) {
    std::cout << what << ": " << ResultName(rc) << '\n';
    const std::string trace = sandbox_.TakeTrace();
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return true;
    for (const std::string& diagnostic : host::TraceDiagnostics(trace))
      std::cout << "  diagnostic: " << diagnostic << '\n';
    return false;
  }

  // Walks ODBC_SQLDrivers or ODBC_SQLDataSources from the first entry to SQL_NO_DATA.
  void List(const char* what, int32_t selector) {
    std::cout << what << ":\n";
    for (int32_t direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
      auto call = Call();
      call->AddLong(direction);
      call->AddEmptyText();
      call->AddEmptyText();
      const int32_t rc = call->Run(selector);
      if (rc == SQL_NO_DATA) break;
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        Succeeded(std::string("  listing ") + what, rc);
        break;
      }
      std::cout << "  " << call->Text(2) << ": " << Readable(call->Text(3)) << '\n';
    }
    Consumed();
  }

  host::OdbcSandbox sandbox_;
  host::EmulatedHost host_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dataSource = host::OdbcSandbox::kDataSource;
  if (argc == 3 && std::strcmp(argv[1], "--data-source") == 0) {
    dataSource = argv[2];
  } else if (argc != 1) {
    std::cerr << "usage: demo [--data-source NAME]\n";
    return 2;
  }
  try {
    std::cout << "ZorvanODBC demo: the plug-in in the emulated host\n";
    Demo demo;
    return demo.Run(dataSource);
  } catch (const std::exception& e) {
    std::cerr << "demo: " << e.what() << '\n';
    return 1;
  }
}
