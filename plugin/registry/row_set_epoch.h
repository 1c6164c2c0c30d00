// When a row-set size asked of a driver may be taken again without asking. A driver's row array
// size changes only through ODBC calls the plug-in makes for a command: SQLSetStmtAttr,
// SQLSetDescField or SQLCopyDesc on a row descriptor (one an explicit descriptor may share with
// other statements), SQLSetConnectAttr, and any command an error handler runs inside another.
// The fetches and ODBC_SQLGetData make none of those calls. A size is kept and taken again only
// while one of them runs, with no other command inside it. Every other command moves the epoch
// when it ends, which drops every size kept before. So a size kept in an epoch was asked after
// the last command that could change it.
#pragma once

#include <cstdint>

// Spans one command; `keepsSizes` for the commands above that make no such call.
class CommandSpan {
 public:
  explicit CommandSpan(bool keepsSizes);
  ~CommandSpan();
  CommandSpan(const CommandSpan&) = delete;
  CommandSpan& operator=(const CommandSpan&) = delete;

 private:
  bool keepsSizes_;
};

// The present epoch while a size may be kept, never 0; 0 otherwise: outside every command, or
// while a command that may change a size runs (nested ones included).
uint64_t SteadySizesEpoch();
