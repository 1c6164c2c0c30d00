// zorvan-sql: runs SQL through the plug-in in the emulated host, as a host program would, and
// prints the results. See Usage() in options.cpp.
#include <sql.h>
#include <sqlext.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "command_numbers.h"
#include "connection_string.h"
#include "interactive_session.h"
#include "host_characters.h"
#include "interruption.h"
#include "line_input.h"
#include "odbc_sandbox.h"
#include "options.h"
#include "plugin_session.h"
#include "printers.h"
#include "private_data_source.h"
#include "progress.h"
#include "script.h"
#include "statement_runner.h"
#include "table_printer.h"

namespace zorvan_sql {
namespace {

// What a script stopped by Ctrl-C ends with, as shells report a process that SIGINT ended.
constexpr int kInterruptedStatus = 130;

// Keeps a variable that is not set (nullopt) apart from one set to an empty text.
std::optional<std::string> FromEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Walks ODBC_SQLDrivers or ODBC_SQLDataSources: each entry's name, then its description or
// attributes (a driver's attribute pairs are separated by NULs).
bool List(PluginSession& session, int32_t selector, const char* what) {
  // The first call asks for the first entry and the later ones for the next, until SQL_NO_DATA
  // ends the walk as a success. A failed call ends it too, with the entries before it already
  // printed.
  for (int32_t direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    auto call = session.Call();
    call->AddLong(direction);
    call->AddEmptyText();
    call->AddEmptyText();
    const int32_t rc = call->Run(selector);
    if (rc == SQL_NO_DATA) return true;
    if (!session.Check(rc, what, HandleKind::kEnvironment, 0)) return false;
    // NULs at the end go first, so that only those between pairs become separators: "A=1", NUL,
    // "B=2", NUL, NUL is printed as "A=1; B=2".
    std::string detail = call->Text(3);
    while (!detail.empty() && detail.back() == '\0') detail.pop_back();
    for (auto at = detail.find('\0'); at != std::string::npos; at = detail.find('\0', at))
      detail.replace(at, 1, "; ");
    std::cout << call->Text(2) << (detail.empty() ? "" : ": " + detail) << '\n';
  }
}

// The password typed on the terminal without echo; false when there is no terminal.
bool AskPassword(std::string* password) {
  // The terminal is opened by name and not taken from standard input, so the question still works
  // while a script is piped in.
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  // Echo goes off before the prompt shows, and nothing typed is flushed: a password typed as soon as
  // the prompt appears (or pasted ahead of it) is read, never shown.
  termios saved{};
  const bool isTerminal = tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    // Only the echo flag changes in a copy; the saved settings stay as they were, to be put back
    // after the line is read.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSANOW, &quiet);
  }
  static const char kPrompt[] = "Password: ";
  (void)!write(tty, kPrompt, sizeof kPrompt - 1);
  password->clear();
  char c;
  while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') *password += c;
  if (isTerminal) tcsetattr(tty, TCSADRAIN, &saved);
  (void)!write(tty, "\n", 1);
  close(tty);
  return true;
}

// Why the embedded data source cannot use `path`, or "" when it can: an existing file must be
// a readable and writable SQLite database, a new one must be creatable in its folder.
std::string DatabaseProblem(const std::string& path) {
  // Opened without O_CREAT: the check itself makes no file. ENOENT alone leads on to the folder
  // test; any other failure is the answer.
  const int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) {
    if (errno != ENOENT) return std::strerror(errno);
    const auto slash = path.rfind('/');
    // The folder is "." for "a.db" and "data" for "data/a.db". The maximum with 1 keeps the slash
    // of "/a.db", whose folder would otherwise be an empty text.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      return std::string("cannot be made in ") + folder + ": " + std::strerror(errno);
    return "";
  }
  char header[16] = {};
  const ssize_t got = read(file, header, sizeof header);
  close(file);
  if (got < 0) return std::strerror(errno);
  // An empty file passes, as SQLite takes one for a new database. The 16 bytes compared include
  // the literal's closing NUL, which is part of the SQLite header.
  if (got > 0 && (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0))
    return "not an SQLite database";
  return "";
}

// Carries one run from the parsed options to the exit status, and serves the interactive session
// as its actions. session_ and runner_ point at locals of Connected(), so Statement, Command and
// the script methods may be called only from within it.
class Tool : public SessionActions {
 public:
  explicit Tool(const Options& options)
      : options_(options), user_(options.user), password_(options.password) {
    style_.nullText = options.nullText;
    style_.header = !options.noHeader;
    style_.quiet = options.quiet;
    format_ = options.format;
    timing_ = options.timing;
  }

  int Run() {
    host::KeepConfigurationLibraryLoaded();
    if (options_.listDrivers || options_.listDsns) {
      PluginSession session(ZORVAN_MODULE_PATH, std::cerr, false, Charsets());
      bool ok = true;
      if (options_.listDrivers) ok = List(session, host::kODBC_SQLDrivers, "listing the drivers");
      // List stands before `&& ok`, so the data sources are listed even when listing the drivers
      // failed, and either failure gives status 1.
      if (options_.listDsns)
        ok = List(session, host::kODBC_SQLDataSources, "listing the data sources") && ok;
      return ok ? 0 : 1;
    }
    if (!options_.database.empty()) {
      const std::string problem = DatabaseProblem(options_.database);
      if (!problem.empty()) {
        std::cerr << "error: --database " << options_.database << ": " << problem << '\n';
        return 1;
      }
    }
    // The typed password replaces one from the options; asking comes before the output file is
    // truncated, so a run without a terminal leaves that file alone.
    if (options_.askPassword && !AskPassword(&password_)) {
      std::cerr << "error: -W asks for the password on a terminal, and there is none\n";
      return 1;
    }
    // Declared out here because out_ points at it: it has to live until Connected() has returned.
    std::ofstream file;
    if (!options_.outputFile.empty()) {
      file.open(options_.outputFile, std::ios::binary | std::ios::trunc);
      if (!file) {
        std::cerr << "error: cannot write " << options_.outputFile << ": " << std::strerror(errno) << '\n';
        return 1;
      }
      out_ = &file;
    }
    // The private configuration is read when the plug-in makes its environment: it comes first.
    // Its trace stays off: it would record the password.
    std::unique_ptr<host::OdbcSandbox> sandbox;
    std::unique_ptr<PrivateDataSource> privateSource;
    std::string dataSource = options_.dsn;
    std::string label = options_.dsn;
    if (options_.Embedded()) {
      sandbox = std::make_unique<host::OdbcSandbox>(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, false,
                                                    options_.database);
      // Registered as soon as the folder exists, for the exit on a second signal, which skips the
      // destructors.
      RemoveOnExit(sandbox->Folder());
      dataSource = host::OdbcSandbox::kDataSource;
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "a.db" stays whole, while
      // "/tmp/a.db" becomes "a.db".
      label = options_.database.empty() ? dataSource : options_.database.substr(options_.database.rfind('/') + 1);
    } else if (!options_.connectString.empty()) {
      const ConnectionAttributes parsed = ParseConnectionString(options_.connectString);
      if (!parsed.error.empty()) {
        std::cerr << "zorvan-sql: --connect: " << parsed.error << '\n';
        return 2;
      }
      // The string's own credentials serve unless the options or the environment give others.
      if (user_.empty()) user_ = parsed.user;
      if (password_.empty()) password_ = parsed.password;
      privateSource = std::make_unique<PrivateDataSource>(parsed.attributes);
      RemoveOnExit(privateSource->Folder());
      dataSource = PrivateDataSource::kName;
      label = "connection";
    }
    const int status = Connected(dataSource, label);
    if (sandbox) ForgetOnExit(sandbox->Folder());
    if (privateSource) ForgetOnExit(privateSource->Folder());
    return status;
  }

  // The interactive session's actions.
  void Statement(const std::string& sql) override {
    // Typed statements have no source and line to name, so their errors start without a location.
    session_->SetLocation("");
    RunStatement(sql);
    // A cancelled statement was reported: the session goes on.
    TakeInterruption();
  }

  void Command(const MetaCommand& command) override {
    using Kind = MetaCommand::Kind;
    session_->SetLocation("");
    switch (command.kind) {
      case Kind::kTables: {
        // The numbers are places in the ODBC catalog result, counted from 1; the texts are the
        // headings shown for them.
        ColumnPick pick(*printer_, {{2, "schema"}, {3, "name"}, {4, "type"}});
        runner_->Tables(&pick);
        break;
      }
      case Kind::kDescribe: {
        ColumnPick pick(*printer_, {{4, "column"}, {6, "type"}, {7, "size"}, {18, "nullable"}});
        // A catalog query for an unknown table succeeds with no rows, so the missing table shows
        // only in the row count. When Columns itself fails, this message is left out.
        if (runner_->Columns(command.argument, &pick) && pick.RowCount() == 0)
          std::cerr << "error: no table named " << command.argument << '\n';
        break;
      }
      case Kind::kFormat:
        if (auto format = FormatNamed(command.argument)) {
          UsePrinter(*format);
          std::cout << "format: " << command.argument << '\n';
        } else {
          std::cerr << "error: \\format takes aligned, csv, tsv, json or vertical\n";
        }
        break;
      case Kind::kVertical:
        // From vertical it goes to aligned, from any other format to vertical: a session in csv
        // that toggles twice ends in aligned, not csv. The line printed next reads format_ after
        // the change.
        UsePrinter(format_ == Format::kVertical ? Format::kAligned : Format::kVertical);
        std::cout << "format: " << (format_ == Format::kVertical ? "vertical" : "aligned") << '\n';
        break;
      case Kind::kTiming:
        timing_ = !timing_;
        std::cout << "timing: " << (timing_ ? "on" : "off") << '\n';
        break;
      case Kind::kHelp:
        std::cout << SessionHelp();
        break;
      case Kind::kUnknown:
        std::cerr << "error: unknown command " << command.argument << " (\\? lists them)\n";
        break;
      // The session deals with both before it calls Command, so nothing is left to do.
      case Kind::kNone:
      case Kind::kQuit:
        break;
    }
    // Listing tables or columns can be interrupted too; taking the signal here makes the next
    // Ctrl-C a first one again.
    TakeInterruption();
  }

 private:
  // The assignment destroys the printer in use, so the runner must be given the new one before it
  // prints again. On the first call there is no runner yet: it is then built with this printer.
  void UsePrinter(Format format) {
    format_ = format;
    printer_ = MakePrinter(format, *out_, style_);
    if (runner_ != nullptr) runner_->SetPrinter(*printer_);
  }

  int Connected(const std::string& dataSource, const std::string& label) {
    // Host strings hold 255 characters: a longer name or password would arrive cut.
    for (const auto& [what, value] : {std::pair<const char*, const std::string&>("data source name", dataSource),
                                      {"user name", user_},
                                      {"password", password_}}) {
      if (DisplayWidth(value) > 255) {
        std::cerr << "zorvan-sql: the " << what << " is longer than the 255 characters a host string holds\n";
        return 2;
      }
    }
    PluginSession session(ZORVAN_MODULE_PATH, std::cerr, options_.compiled, Charsets());
    // Set before the connection is made, and cleared before the session goes out of scope on the
    // normal path.
    session_ = &session;
    // Names go through the host's sets too: refused rather than sent with a replacement.
    if (!Sendable(dataSource, "the data source name", std::cerr) ||
        !Sendable(user_, "the user name", std::cerr) ||
        !Sendable(password_, "the password", std::cerr, false) ||
        (options_.columnsOf && !Sendable(*options_.columnsOf, "the table name", std::cerr)))
      return 2;
    const int32_t connectionID = Connect(session, dataSource);
    if (connectionID == 0) return 1;

    UsePrinter(format_);
    Progress progress(stderr, Progress::StderrIsTerminal());
    StatementRunner runner(session, connectionID, *printer_, progress, options_.blockSize);
    runner.SetMaxValueBytes(options_.maxValueBytes);
    runner.AskDriver();
    runner_ = &runner;
    bool ok = true;
    // A session needs a terminal and nothing else to do. With standard input piped or redirected,
    // Work() reads it as a script.
    const bool interactive = options_.sources.empty() && !options_.tables && !options_.columnsOf &&
                             isatty(0) != 0;
    if (interactive)
      RunInteractiveSession(label, *this);
    else
      ok = Work();
    // The listings of Work() do not pass through RunStatement, so their replacements are told
    // here. After statements the count was already taken, and nothing is written unless more were
    // replaced since.
    ReportReplacements(std::cerr);
    out_->flush();
    // Read while the signal is still pending. An interactive session takes its interruptions
    // itself, so it never ends with the interrupted status.
    const bool interrupted = !interactive && Interrupted();
    // What was cut short did not succeed, even when no statement failed.
    ok = ok && !StopRequested();
    if (interrupted) std::cerr << "zorvan-sql: interrupted\n";

    // From here on no statement may run: the runner's connection is about to close.
    runner_ = nullptr;
    auto disconnect = session.Call();
    disconnect->AddLong(connectionID);
    const bool disconnected = session.Check(disconnect->Run(host::kODBC_SQLDisconnect),
                                            "disconnecting", HandleKind::kConnection, connectionID);
    // Asked after the disconnect, so that its calls are covered too.
    const bool kept = session.HostRulesKept();
    session_ = nullptr;
    // An interruption outranks other failures in the status, but only after the connection was
    // closed in order.
    if (interrupted) return kInterruptedStatus;
    return ok && disconnected && kept ? 0 : 1;
  }

  // The connected ID, or 0 when the connection failed (reported).
  int32_t Connect(PluginSession& session, const std::string& dataSource) {
    auto alloc = session.Call();
    alloc->AddLong(0);
    if (!session.Check(alloc->Run(host::kODBC_SQLAllocConnect), "allocating a connection",
                       HandleKind::kEnvironment, 0))
      return 0;
    // The command writes the new connection's ID into its first parameter, which went in as 0.
    const int32_t id = alloc->Long(1);
    auto connect = session.Call();
    connect->AddLong(id);
    connect->AddString(dataSource);
    connect->AddString(user_);
    connect->AddString(password_);
    // With a connection string the data source is the tool's private one, a name the user never
    // gave, so the message leaves it out.
    const std::string what = options_.connectString.empty()
                                 ? "connecting to " + dataSource
                                 : std::string("connecting with the connection string");
    if (session.Check(connect->Run(host::kODBC_SQLConnect), what, HandleKind::kConnection, id))
      return id;
    // The ID was allocated although connecting failed, so it is disconnected as well. The result
    // is ignored: the failure that matters was already reported.
    auto disconnect = session.Call();
    disconnect->AddLong(id);
    disconnect->Run(host::kODBC_SQLDisconnect);
    return 0;
  }

  bool Work() {
    // The listings take the place of scripts: with either option, no source is run. --keep-going
    // style behaviour applies between the two, and one failure is enough to make the result false.
    if (options_.tables || options_.columnsOf) {
      bool ok = true;
      if (options_.tables) ok = runner_->Tables();
      if (options_.columnsOf && (ok || options_.keepGoing))
        ok = runner_->Columns(*options_.columnsOf) && ok;
      return ok;
    }
    failed_ = false;
    if (options_.sources.empty()) return StandardInput() && !failed_;
    int executeCount = 0;
    // Numbers appear only when needed: a single statement text is called "-e" in messages, two are
    // "-e#1" and "-e#2". Files do not count.
    for (const SqlSource& source : options_.sources) executeCount += source.file ? 0 : 1;
    int executeNumber = 0;
    for (const SqlSource& source : options_.sources) {
      bool ok = true;
      if (!source.file) {
        ++executeNumber;
        // Each source has a splitter of its own, so a statement cannot begin in one and end in the
        // next. Finish hands over what is still held at the end of the text.
        ScriptSplitter splitter;
        std::istringstream text(source.text);
        const std::string name = executeCount > 1 ? "-e#" + std::to_string(executeNumber) : "-e";
        for (std::string line; ok && std::getline(text, line);) ok = Run(splitter.Line(line), name);
        ok = ok && Run(splitter.Finish(), name);
      } else if (source.text == "-") {
        ok = StandardInput();
      } else {
        std::ifstream file(source.text, std::ios::binary);
        if (!file) {
          std::cerr << "error: cannot read " << source.text << ": " << std::strerror(errno) << '\n';
          // A file that cannot be opened ends the whole run, even when failed statements are to be
          // passed over.
          return false;
        }
        ScriptSplitter splitter;
        for (std::string line; ok && std::getline(file, line);) ok = Run(splitter.Line(line), source.text);
        ok = ok && Run(splitter.Finish(), source.text);
      }
      if (!ok) return false;
    }
    // Run returns false only when the script must stop; a failure that was passed over is
    // remembered in failed_ and still spoils the result here.
    return !failed_;
  }

  // Standard input as a script: each statement runs as soon as its last line has arrived, and
  // a Ctrl-C ends the wait for the next one.
  bool StandardInput() {
    ScriptSplitter splitter;
    LineInput input(0);
    std::string line;
    for (;;) {
      switch (input.Next(&line)) {
        case LineInput::Got::kLine:
          if (!Run(splitter.Line(line), "stdin")) return false;
          continue;
        case LineInput::Got::kEnd:
          return Run(splitter.Finish(), "stdin");
        case LineInput::Got::kWoken:
          // The signal is not taken here: it stays pending, and Connected() turns it into status
          // 130.
          return false;
      }
    }
  }

  // Runs statements of the source `name`; false when the script must stop. Failures name the
  // source and the statement's line.
  bool Run(const std::vector<SqlStatement>& statements, const std::string& name) {
    for (const SqlStatement& statement : statements) {
      session_->SetLocation(name + ":" + std::to_string(statement.line) + ": ");
      // Checked before each statement, so that neither a signal nor a closed standard output lets
      // another one start.
      if (StopRequested()) {
        failed_ = true;
        return false;
      }
      if (RunStatement(statement.sql)) continue;
      failed_ = true;
      // A cancelled statement comes back as a failure; the second test stops the script then, even
      // when it is to keep going.
      if (!options_.keepGoing || StopRequested()) return false;
    }
    return true;
  }

  bool RunStatement(const std::string& sql) {
    // Earlier results go out before this statement can write errors, which keeps the two streams
    // in order on a terminal.
    out_->flush();
    const auto start = std::chrono::steady_clock::now();
    // Sendable writes its own error, and a text it refuses never reaches the runner.
    const bool ok = Sendable(sql, "statement", std::cerr, true, session_->Location()) && runner_->Run(sql);
    ReportReplacements(std::cerr);
    // A closed pipe shows in std::cout only once buffered bytes are written, so this flush lets
    // the next StopRequested see it.
    out_->flush();
    if (timing_)
      std::cerr << "time: "
                << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count()
                << " ms\n";
    return ok;
  }

  host::Charsets Charsets() const {
    return options_.classicCharsets ? host::Charsets::kClassic : host::Charsets::kUtf8;
  }

  // A reference to the caller's options, which must outlive the tool. The user and password are
  // copies, since a prompt or a connection string may change them.
  const Options& options_;
  std::string user_;
  std::string password_;
  OutputStyle style_;
  Format format_ = Format::kAligned;
  bool timing_ = false;
  std::ostream* out_ = &std::cout;
  std::unique_ptr<ResultPrinter> printer_;
  PluginSession* session_ = nullptr;
  StatementRunner* runner_ = nullptr;
  bool failed_ = false;
};

}  // namespace
}  // namespace zorvan_sql

// Exit statuses: 2 for options that cannot be used, 1 for a failed run, 130 after an interruption,
// 0 otherwise.
int main(int argc, char** argv) {
  using namespace zorvan_sql;
  const ParsedOptions parsed =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), FromEnvironment);
  if (!parsed.error.empty()) {
    std::cerr << "zorvan-sql: " << parsed.error << " (see --help)\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << Usage();
    return 0;
  }
  if (parsed.options.version) {
    // The tool and the plug-in come from one build, and carry its version.
    std::cout << "zorvan-sql " ZORVAN_VERSION "\nZorvanODBC plug-in " ZORVAN_VERSION " (" ZORVAN_MODULE_PATH ")\n";
    return 0;
  }
  // Comes before the tool loads the plug-in, so that threads started later inherit the blocked
  // signals and leave them to the watcher.
  WatchForInterruption();
  // An exception unwinds the tool's objects before the message is written, and ends as an ordinary
  // failure.
  try {
    Tool tool(parsed.options);
    return tool.Run();
  } catch (const std::exception& e) {
    std::cerr << "zorvan-sql: " << e.what() << '\n';
    return 1;
  }
}
