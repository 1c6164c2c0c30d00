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

// The line without the whitespace that ends it.
std::string TrimEnd(const std::string& line) {
  const auto end = line.find_last_not_of(" \t\r");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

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

namespace {

// The first word of a value ("1 SQL_C_CHAR" gives "1").
std::string FirstWord(const std::string& value) {
  std::istringstream words(value);
  std::string word;
  words >> word;
  return word;
}

// One argument line of an entry, "\t\t\tTable Name = [child][length = 5 (SQL_NTS)]", as
// TraceArguments shows it; empty for a handle.
std::string EntryArgument(const std::string& line) {
  static const std::string kIs = " = ";
  const auto is = line.find(kIs);
  if (is == std::string::npos) return "";
  const auto start = line.find_first_not_of('\t');
  const std::string name = line.substr(start, is - start);
  const std::string value = TrimEnd(line.substr(is + kIs.size()));
  if (name == "Environment" || name == "Connection" || name == "Statement" ||
      name == "Descriptor" || value.empty())
    return "";
  if (value == "[NULL]" || value == "(nil)") return "NULL";
  static const std::string kLength = "][length = ";
  const auto length = value.rfind(kLength);
  if (value.front() == '[' && length != std::string::npos) {
    // "[child][length = 5]", "[TABLE][length = 5 (SQL_NTS)]": the form TraceArguments gives.
    std::string shown = value.substr(length + kLength.size());
    if (!shown.empty() && shown.back() == ']') shown.pop_back();
    return "[" + value.substr(1, length - 1) + "][" + shown + "]";
  }
  return FirstWord(value);
}

}  // namespace

std::vector<std::vector<std::string>> TraceArguments(const std::string& trace,
                                                     const std::string& function) {
  std::vector<std::vector<std::string>> calls;
  bool ofFunction = false;
  bool inEntry = false;
  ForEachLine(trace, [&](const std::string& line) {
    if (line.rfind("[ODBC]", 0) == 0) {
      ofFunction = line.find(CallOf(function)) != std::string::npos;
      inEntry = false;
      return;
    }
    if (TrimEnd(line) == "\t\tEntry:") {
      inEntry = ofFunction;
      if (inEntry) calls.emplace_back();
      return;
    }
    if (!inEntry || line.rfind("\t\t\t", 0) != 0) {
      inEntry = false;
      return;
    }
    if (std::string argument = EntryArgument(line); !argument.empty())
      calls.back().push_back(std::move(argument));
  });
  return calls;
}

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

// An argument line of a call, "\t\tSQLCHAR         * 0x55f340dd1058", split up.
struct ArgumentLine {
  std::string type;
  bool pointer = false;
  std::string value;
};

ArgumentLine SplitArgument(const std::string& line) {
  std::istringstream fields(line);
  ArgumentLine argument;
  fields >> argument.type >> argument.value;
  if (argument.value == "*") {
    argument.pointer = true;
    fields >> argument.value;
  }
  return argument;
}

}  // namespace

std::vector<std::vector<std::string>> TraceArguments(const std::string& trace,
                                                     const std::string& function) {
  const std::string entered = " ENTER " + function;
  std::vector<std::vector<std::string>> calls;
  bool inEntry = false;
  // A character string waits for the length argument that follows it. Its text comes in dump
  // lines of 40 characters, "\t\t\t\t  | child ... |", the last one padded with spaces.
  enum { kNothing, kText, kNullString } pending = kNothing;
  std::string text;
  auto flush = [&](const std::string& length) {
    if (pending == kText) {
      const std::string whole = TrimEnd(text);
      const std::string shown =
          length == std::to_string(SQL_NTS) ? std::to_string(whole.size()) + " (SQL_NTS)" : length;
      calls.back().push_back("[" + whole + "][" + shown + "]");
    }
    pending = kNothing;
  };
  ForEachLine(trace, [&](const std::string& line) {
    if (line.find(" ENTER SQL") != std::string::npos || line.find(" EXIT  SQL") != std::string::npos) {
      const std::string header = TrimEnd(line);
      inEntry = header.size() >= entered.size() &&
                header.compare(header.size() - entered.size(), entered.size(), entered) == 0;
      if (inEntry) calls.emplace_back();
      pending = kNothing;
      return;
    }
    if (!inEntry) return;
    if (TrimEnd(line).empty()) {
      flush("");
      inEntry = false;
      return;
    }
    if (line.rfind("\t\t\t\t", 0) == 0) {
      const auto open = line.find("| ");
      const auto close = line.rfind(" |");
      if (pending == kText && open != std::string::npos && close > open)
        text += line.substr(open + 2, close - open - 2);
      return;
    }
    const ArgumentLine argument = SplitArgument(line);
    if (pending != kNothing && !argument.pointer &&
        (argument.type == "SQLSMALLINT" || argument.type == "SQLINTEGER")) {
      // The length after a string goes with it; after a null one it says nothing.
      flush(argument.value);
      return;
    }
    flush("");
    if (argument.type == "SQLHENV" || argument.type == "SQLHDBC" || argument.type == "SQLHSTMT" ||
        argument.type == "SQLHDESC")
      return;
    const bool null = argument.value == "0x0";
    if (argument.type == "SQLCHAR" && argument.pointer) {
      if (null) calls.back().push_back("NULL");
      pending = null ? kNullString : kText;
      text.clear();
      return;
    }
    calls.back().push_back(null ? "NULL" : argument.value);
  });
  return calls;
}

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
