/*
 * Reads the arguments into Options by way of one table: each name is looked up there, and the rule
 * found stores the value or answers with an error text. ParseOptions takes user and password from
 * the environment first, so that arguments overwrite them, and checks combinations after the loop,
 * when their order no longer matters. The environment's data source comes last, since it counts
 * only when nothing else names one. The two help texts share one macro, so the session's commands
 * are written once.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace zorvan_sql {
namespace {

// Accepts decimal digits alone: a sign, a blank or a suffix as in "10k" is refused before strtoll,
// which would let them pass. On failure *number keeps its old value.
bool ParseNumber(const std::string& text, long long lowest, long long highest, long long* number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoll reports overflow through errno but does not clear it on success, so an earlier error
  // left there would refuse a good number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || value < lowest || value > highest) return false;
  *number = value;
  return true;
}

// One option: its names, whether it takes a value, and what it does with it; an error text, or
// "" when the value is sound.
struct OptionRule {
  const char* name;
  const char* shortName;  // or nullptr
  bool takesValue;
  // A plain function pointer, so the lambdas in kRules cannot capture: what they change is reached
  // through o. For an option that takes no value, value is empty.
  std::string (*apply)(Options& o, const std::string& value);
};

// Each lambda must return std::string to fit apply, so an error is written as std::string("...")
// and not as a bare literal. A single-value option given twice keeps the last value, whereas
// --execute and --file append to the same list, which preserves their mixed order.
const OptionRule kRules[] = {
    {"--dsn", nullptr, true, [](Options& o, const std::string& v) { o.dsn = v; return std::string(); }},
    {"--connect", nullptr, true,
     [](Options& o, const std::string& v) { o.connectString = v; return std::string(); }},
    {"--database", nullptr, true, [](Options& o, const std::string& v) { o.database = v; return std::string(); }},
    {"--user", "-u", true, [](Options& o, const std::string& v) { o.user = v; return std::string(); }},
    {"--password", nullptr, true, [](Options& o, const std::string& v) { o.password = v; return std::string(); }},
    {"--password-prompt", "-W", false,
     [](Options& o, const std::string&) { o.askPassword = true; return std::string(); }},
    {"--execute", "-e", true,
     [](Options& o, const std::string& v) { o.sources.push_back({false, v}); return std::string(); }},
    {"--file", "-f", true,
     [](Options& o, const std::string& v) { o.sources.push_back({true, v}); return std::string(); }},
    {"--format", nullptr, true,
     [](Options& o, const std::string& v) {
       const auto format = FormatNamed(v);
       if (!format) return std::string("--format takes aligned, csv, tsv, json or vertical");
       o.format = *format;
       return std::string();
     }},
    {"--csv", nullptr, false, [](Options& o, const std::string&) { o.format = Format::kCsv; return std::string(); }},
    {"--null", nullptr, true, [](Options& o, const std::string& v) { o.nullText = v; return std::string(); }},
    {"--no-header", nullptr, false, [](Options& o, const std::string&) { o.noHeader = true; return std::string(); }},
    {"--output", "-o", true, [](Options& o, const std::string& v) { o.outputFile = v; return std::string(); }},
    {"--quiet", "-q", false, [](Options& o, const std::string&) { o.quiet = true; return std::string(); }},
    {"--keep-going", nullptr, false, [](Options& o, const std::string&) { o.keepGoing = true; return std::string(); }},
    {"--block-size", nullptr, true,
     [](Options& o, const std::string& v) {
       long long size = 0;
       if (!ParseNumber(v, 1, kMaxBlockSize, &size))
         return "--block-size takes a number from 1 to " + std::to_string(kMaxBlockSize);
       // The cast cannot overflow: ParseNumber has held size within 1 to kMaxBlockSize, itself an
       // int32_t.
       o.blockSize = static_cast<int32_t>(size);
       return std::string();
     }},
    {"--max-value-size", nullptr, true,
     [](Options& o, const std::string& v) {
       long long bytes = 0;
       // Zero is refused, as a maxValueBytes of 0 stands for no limit.
       if (!ParseNumber(v, 1, INT64_MAX, &bytes)) return std::string("--max-value-size takes a number of bytes");
       o.maxValueBytes = bytes;
       return std::string();
     }},
    {"--columns", nullptr, true, [](Options& o, const std::string& v) { o.columnsOf = v; return std::string(); }},
    {"--list-drivers", nullptr, false, [](Options& o, const std::string&) { o.listDrivers = true; return std::string(); }},
    {"--list-dsns", nullptr, false, [](Options& o, const std::string&) { o.listDsns = true; return std::string(); }},
    {"--tables", nullptr, false, [](Options& o, const std::string&) { o.tables = true; return std::string(); }},
    {"--timing", nullptr, false, [](Options& o, const std::string&) { o.timing = true; return std::string(); }},
    {"--compiled", nullptr, false, [](Options& o, const std::string&) { o.compiled = true; return std::string(); }},
    {"--charset", nullptr, true,
     [](Options& o, const std::string& v) {
       if (v != "classic" && v != "utf-8") return std::string("--charset takes utf-8 or classic");
       o.classicCharsets = v == "classic";
       return std::string();
     }},
    {"--help", "-h", false, [](Options& o, const std::string&) { o.help = true; return std::string(); }},
    {"--version", "-V", false, [](Options& o, const std::string&) { o.version = true; return std::string(); }},
};

// Compares whole names only: "--form" does not reach --format, and "-ufoo" is unknown. The pointer
// leads into the static table, so the caller does not own it.
const OptionRule* RuleNamed(const std::string& name) {
  for (const OptionRule& rule : kRules)
    if (name == rule.name || (rule.shortName != nullptr && name == rule.shortName)) return &rule;
  return nullptr;
}

}  // namespace

// Case counts: "csv" gives kCsv, "CSV" nothing. The error text of --format and the help texts list
// these names by hand, so a new format has to be added there as well.
std::optional<Format> FormatNamed(const std::string& name) {
  const std::pair<const char*, Format> formats[] = {{"aligned", Format::kAligned},
                                                    {"csv", Format::kCsv},
                                                    {"tsv", Format::kTsv},
                                                    {"json", Format::kJson},
                                                    {"vertical", Format::kVertical}};
  for (const auto& [text, format] : formats)
    if (name == text) return format;
  return std::nullopt;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const Environment& environment) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  if (auto user = environment("ZORVAN_SQL_USER")) o.user = *user;
  if (auto password = environment("ZORVAN_SQL_PASSWORD")) o.password = *password;

  for (std::size_t at = 0; at < arguments.size(); ++at) {
    std::string name = arguments[at];
    std::optional<std::string> inlineValue;
    // Only long names are split at '='; "-u=me" is looked up whole and is unknown.
    if (name.rfind("--", 0) == 0) {
      if (auto equals = name.find('='); equals != std::string::npos) {
        // The first '=' divides, so "--connect=DRIVER=x;UID=y" keeps "DRIVER=x;UID=y" as its
        // value. "--null=" gives an empty value, which still counts as given.
        inlineValue = name.substr(equals + 1);
        name.erase(equals);
      }
    }
    const OptionRule* rule = RuleNamed(name);
    // An argument without a dash ends here too: there are no positional arguments, so a bare
    // "script.sql" is an unknown option.
    if (rule == nullptr) {
      parsed.error = "unknown option " + name;
      return parsed;
    }
    std::string value;
    if (rule->takesValue && inlineValue) {
      value = *inlineValue;
    } else if (rule->takesValue) {
      if (at + 1 >= arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      // The next argument is taken whatever it looks like: in "--null --csv" the text "--csv"
      // becomes the value, and ++at keeps the loop from reading it as an option.
      value = arguments[++at];
    } else if (inlineValue) {
      parsed.error = name + " takes no value";
      return parsed;
    }
    // An empty answer lets the loop go on, so --help does not cut it short: "--help --nosuch"
    // still ends with an error.
    parsed.error = rule->apply(o, value);
    if (!parsed.error.empty()) return parsed;
  }

  const bool listing = o.listDrivers || o.listDsns;
  // Each ! gives 0 or 1 and + binds tighter than >, so this counts the sources named: --dsn with
  // --database gives 1 + 0 + 1 = 2 and is refused. The test is on the text, so "--dsn=" counts as
  // not given.
  if (!o.dsn.empty() + !o.connectString.empty() + !o.database.empty() > 1)
    parsed.error = "--dsn, --connect and --database each name the data source: give one";
  else if (o.database.find_first_of("\r\n") != std::string::npos)
    parsed.error = "--database takes a file name on one line";
  else if (listing && (!o.dsn.empty() || !o.connectString.empty() || !o.database.empty() ||
                       o.tables || o.columnsOf))
    parsed.error = "--list-drivers and --list-dsns read the machine's configuration and connect to nothing";
  else if ((listing || o.tables || o.columnsOf) && !o.sources.empty())
    parsed.error = "the listings run no SQL: leave out --execute and --file";
  // The environment's data source serves when the command line names none.
  if (!listing && o.dsn.empty() && o.connectString.empty() && o.database.empty())
    if (auto dsn = environment("ZORVAN_SQL_DSN"); dsn && !dsn->empty()) o.dsn = *dsn;
  // The environment's lookup runs even when a check has failed, so options can be filled beside an
  // error; error alone tells whether they may be used.
  return parsed;
}

// A macro because only literals join at compile time: Usage() splices it between two raw strings,
// which a const char* would not allow. These are ordinary literals, so a backslash is doubled and
// each line needs its own \n.
#define ZORVAN_SQL_SESSION_HELP \
  "  \\dt                  list the tables\n" \
  "  \\d TABLE             describe TABLE: its columns' names, types, sizes, nullability\n" \
  "  \\format NAME         switch the output format (aligned, csv, tsv, json, vertical)\n" \
  "  \\x                   switch between the vertical layout and the aligned table\n" \
  "  \\timing              turn the statements' times on or off\n" \
  "  \\?                   this list\n" \
  "  \\q, quit, exit       end the session (so does Ctrl-D)\n" \
  "  Ctrl-C               cancel the running statement, or the statement being typed\n"

// Line breaks in the raw strings are part of the text, and a parenthesis closed right before a
// double quote would end it early. The 1000 and 100000 of --block-size are typed in by hand: a
// change of blockSize or kMaxBlockSize must be repeated here.
const char* Usage() {
  return R"(usage: zorvan-sql [options]
Runs SQL through the ZorvanODBC plug-in in the emulated host and prints the results. With no
SQL given, it reads statements from standard input: as an interactive session when that is a
terminal (line editing, history in ~/.zorvan_sql_history, the commands below).

Data source (without one, ZORVAN_SQL_DSN, else a throwaway SQLite database, the embedded
sample data source):
  --dsn NAME           a data source of the machine's ODBC configuration
  --connect STRING     a connection string with DRIVER=; UID and PWD in it serve when
                       neither the options nor the environment give them
  --database FILE      the embedded SQLite data source on FILE, which is kept
  -u, --user NAME      user name (or ZORVAN_SQL_USER)
  --password SECRET    password (or ZORVAN_SQL_PASSWORD, which other users cannot see)
  -W, --password-prompt  ask for the password on the terminal, without echo

SQL (a ';' outside quotes and comments ends a statement):
  -e, --execute SQL    run SQL; may be given several times
  -f, --file FILE      run the statements of FILE ('-' for standard input); may be given
                       several times, and mixed with -e: they run in order
  --keep-going         go on after a failed statement (the exit status still says it failed)

Output:
  --format NAME        aligned (a table; the default), csv (RFC 4180), tsv, json (one object
                       a line) or vertical (one line a column)
  --csv                the same as --format csv
  --null TEXT          how NULL shows (NULL in a table, nothing in CSV and TSV)
  --no-header          no column names
  -o, --output FILE    results to FILE instead of standard output
  -q, --quiet          no row counts
  --block-size N       rows fetched at a time into the bound arrays (1000; at most 100000;
                       fewer when wide text columns would need more than 16 MiB a block)
  --max-value-size N   cut text and binary values longer than N bytes, with a warning
                       (by default every value is read whole)
  --timing             each statement's time (execution, fetching and printing) on
                       standard error, for measuring a data source or the plug-in
  --compiled           the emulated host runs as a compiled database (pointer parameters
                       arrive in the compiled form)
  --charset SETS       the host's character sets: utf-8 (the default: its texts and the
                       plug-in's ANSI set in UTF-8, as the drivers' defaults speak) or
                       classic (texts in Mac Roman, ANSI in Windows-1252; a character they
                       cannot carry is refused before the statement runs)

Listings:
  --list-drivers       the drivers of the machine's ODBC configuration
  --list-dsns          the data sources of the machine's ODBC configuration
  --tables             the tables of the data source
  --columns TABLE      the columns of TABLE

Interactive session:
)"
  ZORVAN_SQL_SESSION_HELP
R"(
  -V, --version        the version of the tool and of the plug-in
  -h, --help           this text

Exit status: 0 when everything succeeded, 1 when a statement or the connection failed,
2 for a wrong command line, 130 when Ctrl-C stopped a script.
)";
}

const char* SessionHelp() { return ZORVAN_SQL_SESSION_HELP; }

}  // namespace zorvan_sql
