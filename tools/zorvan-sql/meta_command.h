// The commands of an interactive session that are not SQL: a line that starts with a backslash,
// or "quit" / "exit" alone (see SessionHelp()).
#pragma once

#include <string>

namespace zorvan_sql {

struct MetaCommand {
  enum class Kind { kNone, kQuit, kTables, kDescribe, kFormat, kVertical, kTiming, kHelp, kUnknown };
  Kind kind = Kind::kNone;  // kNone: the line is SQL
  std::string argument;     // a table's or format's name; the command itself for kUnknown
};

// Only a line outside a statement can be one: within one, every line is SQL.
MetaCommand ParseMetaCommand(const std::string& line);

}  // namespace zorvan_sql
