#include "odbc_trace.h"

#include <sql.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace host {
namespace {

// Calls `visit` with each line of the trace.
template <typename Visit>
void ForEachLine(const std::string& trace, Visit visit) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) visit(line);
}

#ifndef ZORVAN_IODBC
// unixODBC: a record begins "[ODBC][pid][time][SQLConnect.c][line]", then "Entry:" or "Exit:".
constexpr const char* kEntered = "Entry:";
std::string CallOf(const std::string& function) { return "[" + function + ".c]"; }
#else
// iODBC: a record is a line "program thread ENTER SQLConnect" or "... EXIT  SQLConnect with return
// code -1 (SQL_ERROR)", then one line per argument ("\t\tSQLHDBC  0x55d0c8a0"), then a blank line.
constexpr const char* kEntered = " ENTER SQL";
std::string CallOf(const std::string& function) { return " ENTER " + function + "\n"; }
#endif

}  // namespace

int TraceCalls(const std::string& trace) {
  int calls = 0;
  ForEachLine(trace, [&](const std::string& line) {
    if (line.find(kEntered) != std::string::npos) ++calls;
  });
  return calls;
}

int TraceCount(const std::string& trace, const std::string& function) {
  const std::string call = CallOf(function);
  int count = 0;
#ifndef ZORVAN_IODBC
  // The record's first line names the function for its entry and its exit alike: count the
  // records whose next line is the entry.
  bool named = false;
  ForEachLine(trace, [&](const std::string& line) {
    if (named && line.find(kEntered) != std::string::npos) ++count;
    named = line.find(call) != std::string::npos;
  });
#else
  for (auto at = trace.find(call); at != std::string::npos; at = trace.find(call, at + call.size()))
    ++count;
#endif
  return count;
}

bool TraceShows(const std::string& trace, const std::string& function) {
  return trace.find(CallOf(function)) != std::string::npos;
}

#ifndef ZORVAN_IODBC

std::vector<std::string> TraceDiagnostics(const std::string& trace) {
  std::vector<std::string> states;
  ForEachLine(trace, [&](const std::string& line) {
    // The driver manager's own refusals: "...[SQLConnect.c][4116]Error: IM002".
    if (auto at = line.find("]Error: "); at != std::string::npos) {
      states.push_back(line.substr(at + 8, 5));
      return;
    }
    // Records posted for a driver's answer: "DIAG [IM001] not supported".
    if (auto at = line.find("DIAG ["); at != std::string::npos)
      states.push_back(line.substr(at + 6, 5));
  });
  return states;
}

#else

namespace {

// The handle type an argument line names ("SQLHDBC  0x55d0c8a0"), or 0 for any other argument.
SQLSMALLINT HandleArgument(const std::string& line, SQLHANDLE* handle) {
  std::istringstream fields(line);
  std::string type;
  std::string value;
  fields >> type >> value;
  const int kind = type == "SQLHENV"    ? SQL_HANDLE_ENV
                   : type == "SQLHDBC"  ? SQL_HANDLE_DBC
                   : type == "SQLHSTMT" ? SQL_HANDLE_STMT
                   : type == "SQLHDESC" ? SQL_HANDLE_DESC
                                        : 0;
  if (kind == 0 || value.rfind("0x", 0) != 0) return 0;
  *handle = reinterpret_cast<SQLHANDLE>(static_cast<uintptr_t>(std::stoull(value, nullptr, 16)));
  return static_cast<SQLSMALLINT>(kind);
}

}  // namespace

std::vector<std::string> TraceDiagnostics(const std::string& trace) {
  static const std::string kReturnCode = " with return code ";
  SQLSMALLINT type = 0;
  SQLHANDLE handle = SQL_NULL_HANDLE;
  bool inFailedExit = false;
  ForEachLine(trace, [&](const std::string& line) {
    if (line.find(" EXIT  SQL") != std::string::npos) {
      const auto at = line.find(kReturnCode);
      const int rc =
          at != std::string::npos ? std::atoi(line.c_str() + at + kReturnCode.size()) : 0;
      inFailedExit = rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO;
      return;
    }
    if (!inFailedExit) return;
    SQLHANDLE argument = SQL_NULL_HANDLE;
    if (const SQLSMALLINT kind = HandleArgument(line, &argument)) {
      // The first handle argument is the one the diagnostics hang on.
      type = kind;
      handle = argument;
      inFailedExit = false;
    }
  });
  std::vector<std::string> states;
  if (handle == SQL_NULL_HANDLE) return states;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message,
                                     sizeof message, &length)))
      break;
    states.emplace_back(reinterpret_cast<const char*>(state));
  }
  return states;
}

#endif

}  // namespace host
