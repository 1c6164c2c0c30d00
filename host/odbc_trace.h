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

// The arguments that each call of `function` ("SQLBindCol") was entered with, one list per call in
// order, handles left out, each in a form both traces give: a number in decimal ("-16"), an
// address ("0x55d0c8a0"), "NULL" for a null pointer, and an input character string with the length
// it was passed with, "[child][5]", or with its own when that was SQL_NTS, "[TABLE][5 (SQL_NTS)]".
// A long text may be cut short in the trace, ending in "...": its length is the whole one.
std::vector<std::vector<std::string>> TraceArguments(const std::string& trace,
                                                     const std::string& function);

// The SQLSTATEs of the diagnostics the driver manager posted, in order ("IM002"). unixODBC traces
// them for every call. iODBC traces none, so they are asked of it, for the handle of the last call
// in the trace that answered SQL_ERROR or SQL_SUCCESS_WITH_INFO: that handle must still be
// allocated, and the question itself then shows in the next stretch of trace.
std::vector<std::string> TraceDiagnostics(const std::string& trace);

}  // namespace host
