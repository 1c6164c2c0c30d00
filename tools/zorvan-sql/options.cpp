#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace zorvan_sql {
namespace {

bool ParseBlockSize(const std::string& text, int32_t* size) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || value < 1 || value > kMaxBlockSize) return false;
  *size = static_cast<int32_t>(value);
  return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const Environment& environment) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  if (auto user = environment("ZORVAN_SQL_USER")) o.user = *user;
  if (auto password = environment("ZORVAN_SQL_PASSWORD")) o.password = *password;

  for (std::size_t at = 0; at < arguments.size(); ++at) {
    std::string name = arguments[at];
    std::optional<std::string> inlineValue;
    if (name.rfind("--", 0) == 0) {
      if (auto equals = name.find('='); equals != std::string::npos) {
        inlineValue = name.substr(equals + 1);
        name.erase(equals);
      }
    }
    // The option's value: after `=`, or the next argument.
    auto value = [&](std::string* target) {
      if (inlineValue) {
        *target = *inlineValue;
        return true;
      }
      if (at + 1 >= arguments.size()) {
        parsed.error = name + " needs a value";
        return false;
      }
      *target = arguments[++at];
      return true;
    };
    auto flag = [&](bool* target) {
      if (inlineValue) {
        parsed.error = name + " takes no value";
        return false;
      }
      *target = true;
      return true;
    };
    bool ok = true;
    if (name == "--dsn") {
      ok = value(&o.dsn);
    } else if (name == "--connect") {
      ok = value(&o.connectString);
    } else if (name == "--database") {
      ok = value(&o.database);
    } else if (name == "--user" || name == "-u") {
      ok = value(&o.user);
    } else if (name == "--password") {
      ok = value(&o.password);
    } else if (name == "--execute" || name == "-e") {
      std::string script;
      ok = value(&script);
      o.scripts.push_back(script);
    } else if (name == "--file" || name == "-f") {
      ok = value(&o.file);
    } else if (name == "--block-size") {
      std::string size;
      ok = value(&size);
      if (ok && !ParseBlockSize(size, &o.blockSize)) {
        parsed.error = "--block-size takes a number from 1 to " + std::to_string(kMaxBlockSize);
        ok = false;
      }
    } else if (name == "--columns") {
      std::string table;
      ok = value(&table);
      o.columnsOf = table;
    } else if (name == "--csv") {
      ok = flag(&o.csv);
    } else if (name == "--keep-going") {
      ok = flag(&o.keepGoing);
    } else if (name == "--list-drivers") {
      ok = flag(&o.listDrivers);
    } else if (name == "--list-dsns") {
      ok = flag(&o.listDsns);
    } else if (name == "--tables") {
      ok = flag(&o.tables);
    } else if (name == "--timing") {
      ok = flag(&o.timing);
    } else if (name == "--compiled") {
      ok = flag(&o.compiled);
    } else if (name == "--help" || name == "-h") {
      ok = flag(&o.help);
    } else {
      parsed.error = "unknown option " + name;
      ok = false;
    }
    if (!ok) return parsed;
  }

  if (!o.dsn.empty() + !o.connectString.empty() + !o.database.empty() > 1)
    parsed.error = "--dsn, --connect and --database each name the data source: give one";
  else if (o.database.find_first_of("\r\n") != std::string::npos)
    parsed.error = "--database takes a file name on one line";
  else if (!o.scripts.empty() && !o.file.empty())
    parsed.error = "--execute and --file each give the SQL: give one";
  else if ((o.listDrivers || o.listDsns) &&
           (!o.dsn.empty() || !o.connectString.empty() || !o.database.empty() || o.tables ||
            o.columnsOf))
    parsed.error = "--list-drivers and --list-dsns read the machine's configuration and connect to nothing";
  else if ((o.listDrivers || o.listDsns || o.tables || o.columnsOf) &&
           (!o.scripts.empty() || !o.file.empty()))
    parsed.error = "the listings run no SQL: leave out --execute and --file";
  return parsed;
}

const char* Usage() {
  return R"(usage: zorvan-sql [options]
Runs SQL through the ZorvanODBC plug-in in the emulated host and prints the results.

Data source (without one, a throwaway SQLite database, the embedded sample data source):
  --dsn NAME           a data source of the machine's ODBC configuration
  --connect STRING     a connection string with DRIVER=; UID and PWD in it serve when
                       neither the options nor the environment give them
  --database FILE      the embedded SQLite data source on FILE, which is kept
  -u, --user NAME      user name (or ZORVAN_SQL_USER)
  --password SECRET    password (or ZORVAN_SQL_PASSWORD, which other users cannot see)

SQL (statements end with ';' at the end of a line):
  -e, --execute SQL    run SQL; may be given several times
  -f, --file FILE      run the statements of FILE ('-' for standard input)
                       without either, the statements come from standard input
  --keep-going         go on after a failed statement (the exit status still says it failed)

Output:
  --csv                CSV (RFC 4180) instead of an aligned table; NULL is an empty field
  --block-size N       rows fetched at a time into the bound arrays (1000; at most 100000;
                       fewer when wide text columns would need more than 16 MiB a block)
  --timing             each statement's time (execution, fetching and printing) on
                       standard error, for measuring a data source or the plug-in
  --compiled           the emulated host runs as a compiled database (pointer parameters
                       arrive in the compiled form)

Listings:
  --list-drivers       the drivers of the machine's ODBC configuration
  --list-dsns          the data sources of the machine's ODBC configuration
  --tables             the tables of the data source
  --columns TABLE      the columns of TABLE

Exit status: 0 when everything succeeded, 1 when a statement or the connection failed,
2 for a wrong command line.
)";
}

}  // namespace zorvan_sql
