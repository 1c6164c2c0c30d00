// Reading a stretch of the driver manager's trace (OdbcSandbox::TakeTrace). unixODBC and iODBC
// write traces of their own formats; the build's driver manager decides which reader is compiled.
#pragma once

#include <string>
#include <vector>

namespace host {

// How many ODBC functions the trace shows being entered.
int TraceCalls(const std::string& trace);

// How many times the trace shows `function` ("SQLFreeHandle") being entered.
int TraceCount(const std::string& trace, const std::string& function);

// Whether the trace shows `function` ("SQLDisconnect") being called.
bool TraceShows(const std::string& trace, const std::string& function);

// The SQLSTATEs of the diagnostics the driver manager posted, in order ("IM002"). unixODBC traces
// them for every call. iODBC traces none, so they are asked of it, for the handle of the last call
// in the trace that answered SQL_ERROR or SQL_SUCCESS_WITH_INFO: that handle must still be
// allocated, and the question itself then shows in the next stretch of trace.
std::vector<std::string> TraceDiagnostics(const std::string& trace);

}  // namespace host
