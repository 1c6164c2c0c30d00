// The interactive session on a terminal: a prompt naming the data source ("name=> ", and
// "name-> " on the continuation lines of a statement), line editing and history with libedit,
// statements that run as each one's `;` arrives, and the commands of SessionHelp(). A failed
// statement is reported and the session goes on; Ctrl-C drops the statement being typed (a
// running one it cancels: see interruption.h).
#pragma once

#include <string>

#include "meta_command.h"

namespace zorvan_sql {

class SessionActions {
 public:
  virtual ~SessionActions() = default;
  virtual void Statement(const std::string& sql) = 0;
  virtual void Command(const MetaCommand& command) = 0;
};

// The history file: ~/.zorvan_sql_history; empty when the home folder is unknown.
std::string HistoryPath();

// Runs the session on standard input until \q, quit or the end of input (Ctrl-D).
void RunInteractiveSession(const std::string& dataSourceLabel, SessionActions& actions);

}  // namespace zorvan_sql
