// The command line of zorvan-sql, and what it may take from the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorvan_sql {

enum class Format { kAligned, kCsv, kTsv, kJson, kVertical };

// Where SQL comes from, in the order of the command line: an --execute text or a --file.
struct SqlSource {
  bool file = false;
  std::string text;  // the SQL, or the file's name ("-": standard input)
};

// Where the SQL comes from when no source is given: standard input, read as a session when it
// is a terminal.
struct Options {
  std::string dsn;            // --dsn NAME: a data source of the machine's configuration
  std::string connectString;  // --connect STRING: a connection string
  std::string database;       // --database FILE: the embedded SQLite data source on this file
  std::string user;           // --user, or ZORVAN_SQL_USER
  std::string password;       // --password, or ZORVAN_SQL_PASSWORD; never shown anywhere
  bool askPassword = false;   // -W: asked on the terminal
  std::vector<SqlSource> sources;
  Format format = Format::kAligned;
  std::optional<std::string> nullText;  // --null TEXT: how NULL shows (else NULL, or nothing)
  bool noHeader = false;
  std::string outputFile;  // -o FILE: results there instead of standard output
  bool quiet = false;      // no row counts and no "done"
  bool keepGoing = false;
  int32_t blockSize = 1000;
  int64_t maxValueBytes = 0;  // --max-value-size: longer values are cut (0: none is)
  bool listDrivers = false;
  bool listDsns = false;
  bool tables = false;
  std::optional<std::string> columnsOf;  // --columns TABLE
  bool timing = false;    // --timing: each statement's time on standard error
  bool compiled = false;  // --compiled: the host runs as a compiled database
  bool classicCharsets = false;  // --charset classic: Mac Roman host, Windows-1252 ANSI set
  bool help = false;
  bool version = false;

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

// A format's name as --format takes it; nothing for an unknown one.
std::optional<Format> FormatNamed(const std::string& name);

const char* Usage();
// The commands of an interactive session, as \? lists them.
const char* SessionHelp();

}  // namespace zorvan_sql
