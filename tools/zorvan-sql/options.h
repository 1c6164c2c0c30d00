// The command line of zorvan-sql, and the credentials it may take from the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorvan_sql {

// Where the SQL comes from when neither --execute nor --file is given: standard input.
struct Options {
  std::string dsn;            // --dsn NAME: a data source of the machine's configuration
  std::string connectString;  // --connect STRING: a connection string
  std::string database;       // --database FILE: the embedded SQLite data source on this file
  std::string user;           // --user, or ZORVAN_SQL_USER
  std::string password;       // --password, or ZORVAN_SQL_PASSWORD; never shown anywhere
  std::vector<std::string> scripts;  // --execute SQL, in order
  std::string file;                  // --file FILE ("-": standard input)
  bool csv = false;
  bool keepGoing = false;
  int32_t blockSize = 1000;
  bool listDrivers = false;
  bool listDsns = false;
  bool tables = false;
  std::optional<std::string> columnsOf;  // --columns TABLE
  bool timing = false;    // --timing: each statement's time on standard error
  bool compiled = false;  // --compiled: the host runs as a compiled database
  bool help = false;

  // Whether the embedded SQLite data source serves (no other data source named).
  bool Embedded() const { return dsn.empty() && connectString.empty(); }
};

// The largest block: bound arrays are allocated for a whole block of rows.
constexpr int32_t kMaxBlockSize = 100000;

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is sound
};

// `environment` answers a variable's value, or nothing when it is unset.
using Environment = std::function<std::optional<std::string>(const std::string&)>;
ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const Environment& environment);

const char* Usage();

}  // namespace zorvan_sql
