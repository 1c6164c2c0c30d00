// End to end: a host program reading and loading a table through the plug-in (the shipped module
// in the emulated host) beside a plain ODBC loop over the same driver, data source and data, made
// in the same run. Each benchmark times both sides in every iteration and reports the microseconds
// per row of each and their ratio (plug-in / plain); the benchmark's own time is the plug-in's.
// Each side runs in a child process of its own, so that its peak resident memory is its own; the
// host arrays' bytes are reported beside it.
//
// The plug-in binds a text column or parameter in 16000-byte slots, where the plain loop binds
// the 33 bytes that varchar(32) needs. A driver that pads every slot (the SQLite one does) pays
// for the larger slots, so the fetches also time the plain loop with the plug-in's slot sizes:
// plain_slots_us_row and ratio_slots, the plug-in's own share.
//
// Each side's processor time is reported too (*_cpu_us_row, ratio_cpu, ratio_lean_cpu): on a
// loaded machine it moves less between runs than the time that passed.
//
// The plug-in side runs twice: in the emulated host, and in a lean host whose callback and
// variable services do the least a host can (lean_us_row, ratio_lean), so that the emulated
// host's own cost shows apart from the plug-in's. Its host calls are counted while timed: host_calls_row and
// host_calls_cmd in all, and var_, text_, handle_ and flag_calls_row by service.
//
//   zorvan_end_to_end                           every benchmark against the embedded SQLite data
//   zorvan_end_to_end --benchmark_filter=Fetch  the fetches only
//   ZORVAN_BENCH_DSN=NAME zorvan_end_to_end     another data source of the private configuration
//
// With ZORVAN_SERVER_STATE naming the state file of the test servers (tests/servers/servers.sh,
// as ./dev bench starts them), ZorvanPostgres and ZorvanMariaDB are data sources too: the sample
// goes into a database `zorvan_bench` made on the server for the run.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "arrays.h"
#include "command_call.h"
#include "command_numbers.h"
#include "emulated_host.h"
#include "name_table.h"
#include "odbc_sandbox.h"
#include "pointers.h"
#include "server_sources.h"
#include "value_bytes.h"
#include "value_release.h"
#include "values.h"
#include "variable_store.h"

namespace {

constexpr int32_t kBlock = 1000;
constexpr int64_t kTableRows = 1000000;

// ZORVAN_BENCH_ROWS, for a profiler's short runs (under callgrind, say): the sample's size and the
// most rows any benchmark reads or writes. 0 when unset.
int64_t RowLimit() {
  const char* limit = std::getenv("ZORVAN_BENCH_ROWS");
  return limit != nullptr ? std::max<int64_t>(0, std::atoll(limit)) : 0;
}

int64_t TableRows() { return RowLimit() > 0 ? RowLimit() : kTableRows; }

int64_t RowsOf(const benchmark::State& state) {
  return RowLimit() > 0 ? std::min<int64_t>(RowLimit(), state.range(0)) : state.range(0);
}
constexpr const char* kColumns = "a, b, c, d, e";
// The text widths of the plain loop: what varchar(32) needs, and the plug-in's text slot.
constexpr int32_t kTextWidth = 33;
constexpr int32_t kPluginTextSlot = 16000;
// A string array binds in slots of this size, whatever its strings' size.
constexpr int32_t kPluginStringSlot = 256;
constexpr int16_t kStringSize = 80;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The processor time this process has used, in seconds: on a loaded machine a side waits for a
// processor without that time counting, so it moves less between runs than the time that passed.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw std::runtime_error(std::string("plain ODBC: ") + what);
}

void CheckPlugin(int32_t rc, const char* what) {
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA)
    throw std::runtime_error(std::string(what) + " answered " + std::to_string(rc));
}

std::string DataSource() {
  const char* dsn = std::getenv("ZORVAN_BENCH_DSN");
  return dsn != nullptr && *dsn != '\0' ? dsn : host::OdbcSandbox::kDataSource;
}

// A plain ODBC connection: the plain side of every benchmark, and the sample's set-up.
class PlainSession {
 public:
  explicit PlainSession(const std::string& dsn) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string in = "DSN=" + dsn + ";";
    Check(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr,
                           0, nullptr, SQL_DRIVER_NOPROMPT),
          ("connect to " + dsn).c_str());
  }
  ~PlainSession() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  SQLHSTMT NewStatement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    return stmt;
  }
  void Exec(SQLHSTMT stmt, const std::string& sql) {
    std::string text = sql;
    Check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), sql.c_str());
  }
  void Autocommit(bool on) {
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
  }
  void Commit() { SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT); }
  std::string DbmsName() {
    SQLCHAR name[128] = {0};
    SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, nullptr);
    return reinterpret_cast<const char*>(name);
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// The statement that fills `t` with rows 1 to TableRows(), in the dialect of the DBMS.
std::string FillSample(const std::string& dbms) {
  const std::string rows = std::to_string(TableRows());
  if (dbms == "PostgreSQL")
    return "INSERT INTO t SELECT i, i * 7, i * 0.5, 'row number ' || i, "
           "DATE '2000-01-01' + (i % 9000) FROM generate_series(1, " + rows + ") AS n(i)";
  if (dbms == "MariaDB" || dbms == "MySQL")
    return "INSERT INTO t SELECT seq, seq * 7, seq * 0.5, CONCAT('row number ', seq), "
           "DATE_ADD('2000-01-01', INTERVAL (seq % 9000) DAY) FROM seq_1_to_" + rows;
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows +
         ") INSERT INTO t SELECT i, i * 7, i * 0.5, 'row number ' || i, "
         "date('2000-01-01', '+' || (i % 9000) || ' days') FROM n";
}

constexpr const char* kBenchDatabase = "zorvan_bench";

// The private configuration and the sample data, made once per run: a table `t` of (integer,
// integer, double, varchar(32), date) rows, and an empty table `u` of the same shape to load.
class Sample {
 public:
  static Sample& Get() {
    static Sample sample;
    return sample;
  }
  const std::string& Dsn() const { return dsn_; }
  // Empties the table the inserts load. A server's DELETE leaves the rows for its purge, which
  // then runs while the next side is timed; TRUNCATE leaves nothing behind. SQLite has no TRUNCATE,
  // and its DELETE of every row drops the table's pages at once.
  const char* EmptyLoadTable() const {
    return dbms_ == "PostgreSQL" || dbms_ == "MariaDB" || dbms_ == "MySQL" ? "TRUNCATE TABLE u"
                                                                            : "DELETE FROM u";
  }

 private:
  Sample() : sandbox_(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, false), dsn_(DataSource()) {
    const char* state = std::getenv("ZORVAN_SERVER_STATE");
    if (state != nullptr && *state != '\0') {
      host::AddServerSources(sandbox_, ZORVAN_CONFIG_DIR,
                             {ZORVAN_POSTGRES_DRIVER, ZORVAN_MARIADB_DRIVER}, kBenchDatabase);
      for (const char* server : {"ZorvanPostgres", "ZorvanMariaDB"}) {
        if (dsn_ != server) continue;
        PlainSession admin(dsn_ + "Admin");
        SQLHSTMT stmt = admin.NewStatement();
        admin.Exec(stmt, std::string("DROP DATABASE IF EXISTS ") + kBenchDatabase);
        admin.Exec(stmt, std::string("CREATE DATABASE ") + kBenchDatabase);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      }
    }
    PlainSession setup(dsn_);
    SQLHSTMT stmt = setup.NewStatement();
    const std::string dbms = setup.DbmsName();
    dbms_ = dbms;
    for (const std::string& sql :
         {std::string("DROP TABLE IF EXISTS t"), std::string("DROP TABLE IF EXISTS u"),
          std::string("CREATE TABLE t (a INTEGER, b INTEGER, c DOUBLE PRECISION, d VARCHAR(32), e DATE)"),
          std::string("CREATE TABLE u (a INTEGER, b INTEGER, c DOUBLE PRECISION, d VARCHAR(32), e DATE)"),
          FillSample(dbms)})
      setup.Exec(stmt, sql);
    // Otherwise the server's own vacuum of the new rows may run while the sides are timed.
    if (dbms == "PostgreSQL") setup.Exec(stmt, "VACUUM ANALYZE t");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  host::OdbcSandbox sandbox_;
  std::string dsn_;
  std::string dbms_;
};

std::string Select(int64_t rows) {
  return std::string("SELECT ") + kColumns + " FROM t LIMIT " + std::to_string(rows);
}

const char* const kInsert = "INSERT INTO u (a, b, c, d, e) VALUES (?, ?, ?, ?, ?)";

// ---- the plain side ----

// Column-wise row arrays, as a C program binds them.
struct PlainRows {
  PlainRows(int32_t rows, int32_t textWidth)
      : width(textWidth), a(rows), b(rows), c(rows), d(static_cast<std::size_t>(rows) * textWidth),
        e(rows), lengths(static_cast<std::size_t>(rows) * 5) {}
  SQLLEN width;
  std::vector<SQLINTEGER> a, b;
  std::vector<double> c;
  std::vector<char> d;
  std::vector<SQL_DATE_STRUCT> e;
  std::vector<SQLLEN> lengths;
  SQLLEN* Lengths(int column) { return lengths.data() + static_cast<std::size_t>(column) * a.size(); }
  void BindColumns(SQLHSTMT stmt) {
    SQLBindCol(stmt, 1, SQL_C_SLONG, a.data(), 0, Lengths(0));
    SQLBindCol(stmt, 2, SQL_C_SLONG, b.data(), 0, Lengths(1));
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, c.data(), 0, Lengths(2));
    SQLBindCol(stmt, 4, SQL_C_CHAR, d.data(), width, Lengths(3));
    SQLBindCol(stmt, 5, SQL_C_TYPE_DATE, e.data(), 0, Lengths(4));
  }
  void BindParameters(SQLHSTMT stmt) {
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, a.data(), 0, Lengths(0));
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, b.data(), 0, Lengths(1));
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, c.data(), 0, Lengths(2));
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, d.data(), width,
                     Lengths(3));
    SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 0, 0, e.data(), 0,
                     Lengths(4));
  }
  // Row `row` of the arrays holds the sample's row number `number`.
  void Fill(int32_t row, int64_t number) {
    a[row] = static_cast<SQLINTEGER>(number);
    b[row] = static_cast<SQLINTEGER>(number * 7);
    c[row] = static_cast<double>(number) * 0.5;
    const int length = std::snprintf(&d[static_cast<std::size_t>(row * width)], 33, "row number %lld",
                                      static_cast<long long>(number));
    e[row] = SQL_DATE_STRUCT{2001, 2, static_cast<SQLUSMALLINT>(1 + number % 28)};
    for (int column = 0; column < 5; ++column) Lengths(column)[row] = column == 3 ? length : 0;
  }
};

// What one side's run gives back: its time, the bytes of the host arrays it left (0 for the plain
// side), and for the plug-in the host calls it made while timed and the commands it ran.
struct Side {
  double seconds = 0;
  double cpuSeconds = 0;
  double arrayBytes = 0;
  double commands = 0;
  double hostCalls = 0;
  double variableCalls = 0;  // variable reads and writes
  double textCalls = 0;      // text service: strings converted, texts made and read
  double handleCalls = 0;    // handle service: sizes, resizes, locks
  double flagCalls = 0;      // run-time flags (read for every pointer parameter)
};

// Times a side from its construction: the time that passed and the processor time used.
class Stopwatch {
 public:
  Side Stop() const {
    Side side;
    side.seconds = Seconds(wall_);
    side.cpuSeconds = CpuSeconds() - cpu_;
    return side;
  }

 private:
  Clock::time_point wall_ = Clock::now();
  double cpu_ = CpuSeconds();
};


Side PlainBlockFetch(int64_t rows, int32_t block, int32_t textWidth) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(block)), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  // Timed from the buffers' allocation on, as the plug-in's binding allocates its own.
  const Stopwatch start;
  PlainRows buffers(block, textWidth);
  buffers.BindColumns(stmt);
  session.Exec(stmt, Select(rows));
  int64_t total = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    total += static_cast<int64_t>(fetched);
    benchmark::DoNotOptimize(buffers.a.data());
  }
  const Side elapsed = start.Stop();
  if (total != rows) throw std::runtime_error("plain block fetch: rows missing");
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return elapsed;
}

Side PlainGetData(int64_t rows, int32_t textWidth) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  const Stopwatch start;
  session.Exec(stmt, Select(rows));
  SQLINTEGER a = 0, b = 0;
  double c = 0;
  std::vector<char> d(static_cast<std::size_t>(textWidth));
  SQL_DATE_STRUCT e{};
  SQLLEN length = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    SQLGetData(stmt, 1, SQL_C_SLONG, &a, 0, &length);
    SQLGetData(stmt, 2, SQL_C_SLONG, &b, 0, &length);
    SQLGetData(stmt, 3, SQL_C_DOUBLE, &c, 0, &length);
    SQLGetData(stmt, 4, SQL_C_CHAR, d.data(), textWidth, &length);
    SQLGetData(stmt, 5, SQL_C_TYPE_DATE, &e, 0, &length);
    benchmark::DoNotOptimize(a + b);
  }
  const Side elapsed = start.Stop();
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return elapsed;
}

Side PlainInsert(int64_t rows, int32_t block) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  session.Exec(stmt, Sample::Get().EmptyLoadTable());
  session.Autocommit(false);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(block)), 0);
  const Stopwatch start;
  PlainRows buffers(block, kTextWidth);
  buffers.BindParameters(stmt);
  std::string insert = kInsert;
  Check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS), "prepare");
  for (int64_t done = 0; done < rows; done += block) {
    for (int32_t row = 0; row < block; ++row) buffers.Fill(row, done + row + 1);
    Check(SQLExecute(stmt), "insert");
  }
  session.Commit();
  const Side elapsed = start.Stop();
  session.Autocommit(true);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return elapsed;
}

// ---- the plug-in side ----

// Counts the host calls the plug-in makes, by selector, from the host's own count of each (an
// increment at every call, inside the timed part).
class HostCallCounter {
 public:
  explicit HostCallCounter(const host::EmulatedHost& h) : host_(h) { Reset(); }
  void Reset() {
    for (int32_t slot = 0; slot < kSlots; ++slot) start_[static_cast<std::size_t>(slot)] = host_.CallsOf(-slot);
  }
  double Of(int32_t selector) const {
    return static_cast<double>(host_.CallsOf(selector) - start_[static_cast<std::size_t>(-selector)]);
  }
  // The counts into a side's figures.
  void Report(Side& side) const {
    double total = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot) total += Of(-slot);
    side.hostCalls = total;
    side.variableCalls = Of(kSelReadVariable) + Of(kSelWriteVariable) + Of(kSelReadInterprocess) +
                         Of(kSelWriteInterprocess);
    side.textCalls = Of(kSelText);
    side.handleCalls = Of(kSelHandle);
    side.flagCalls = Of(kSelRunFlags);
  }

 private:
  static constexpr int32_t kSlots = 1024;  // every selector the host answers lies above -1024
  const host::EmulatedHost& host_;
  std::array<std::size_t, kSlots> start_{};
};

// The lean host's variables: the least work a host can do to read and write a variable by name
// (the name's bytes looked up in a flat hashed table, the record copied, a replaced value's handles
// released), in place of the emulated host's store, which also keeps the last name for tests and
// checks every text it is given. The lean host also hands the plug-in the same parameter list for
// every command of a timed loop (PluginSession::Prepared); the rest of the host stays the emulated
// one. Timing the plug-in with both hosts separates what the emulated host costs from what the
// plug-in costs.
class LeanVariables {
 public:
  explicit LeanVariables(host::EmulatedHost& h) : handles_(h.Handles()) {
    h.Register<&LeanVariables::Read>(kSelReadVariable, this);
    h.Register<&LeanVariables::Write>(kSelWriteVariable, this);
  }
  ~LeanVariables() {
    table_.ForEach([this](const std::string&, PA_Variable& value) { host::ReleaseValue(handles_, value); });
  }
  LeanVariables(const LeanVariables&) = delete;
  LeanVariables& operator=(const LeanVariables&) = delete;

  // Names in ASCII, the same bytes in the host's characters.
  void Set(const std::string& name, const PA_Variable& value) { Store(Table::Of(name.data(), name.size()), value); }
  PA_Variable Get(const std::string& name) const {
    const PA_Variable* value = table_.Find(name);
    return value != nullptr ? *value : host::UndefinedValue();
  }

 private:
  using Table = host::NameTable<PA_Variable>;
  void Store(const Table::Key& name, const PA_Variable& value) {
    if (PA_Variable* old = table_.Find(name)) {
      host::ReleaseReplaced(handles_, *old, value);
      host::CopyValue(*old, value);
      return;
    }
    host::CopyValue(table_.Insert(name), value);
  }
  void Read(HostCallBlock& b) {
    auto* out = reinterpret_cast<PA_Variable*>(b.handle);
    const PA_Variable* value = table_.Find(Table::OfHostString(b.name));
    if (value != nullptr)
      host::CopyValue(*out, *value);
    else
      *out = host::UndefinedValue();
    b.error = 0;
  }
  void Write(HostCallBlock& b) {
    Store(Table::OfHostString(b.name), *reinterpret_cast<const PA_Variable*>(b.handle));
    b.error = 0;
  }
  host::HandleStore& handles_;
  Table table_;
};

// The lean host's callback: the selector's service called, and nothing checked or counted (the
// emulated host's callback also serves its test controls and counts every call).
class LeanCallback {
 public:
  // The services of the host as they stand now.
  static void Take(const host::EmulatedHost& h) {
    for (int32_t slot = 0; slot < kSlots; ++slot) services_[static_cast<std::size_t>(slot)] = h.ServiceFunctionOf(-slot);
  }
  static void Call(int32_t selector, HostCallBlock* block) {
    if (block == nullptr) return;
    if (selector > 0 || selector <= -kSlots) {
      block->error = host::kHostError;
      return;
    }
    const auto& [function, context] = services_[static_cast<std::size_t>(-selector)];
    if (function == nullptr) {
      block->error = host::kHostError;
      return;
    }
    try {
      function(context, *block);
    } catch (...) {
      block->error = host::kHostError;
    }
  }

 private:
  static constexpr int32_t kSlots = 1024;  // every selector the host answers lies above -1024
  static inline std::array<std::pair<host::ServiceFunction, void*>, kSlots> services_{};
};

// Which host answers the plug-in's calls: the emulated host, or the same with lean variables.
enum class HostMode { kEmulated, kLean };

// A host program: the module loaded into the emulated host, connected to the data source.
class PluginSession {
 public:
  explicit PluginSession(HostMode mode = HostMode::kEmulated) {
    if (!host_.Load(ZORVAN_MODULE_PATH)) throw std::runtime_error("cannot load " + host_.LoadError());
    host_.RecordCalls(false);
    host_.Handles().MoveOnEveryResize(false);
    if (mode == HostMode::kLean) {
      lean_ = std::make_unique<LeanVariables>(host_);
      LeanCallback::Take(host_);
      host_.Initialise(-1, &LeanCallback::Call);
    } else {
      host_.Initialise(-1);
    }
    counter_ = std::make_unique<HostCallCounter>(host_);
    auto alloc = Call();
    alloc->AddLong(0);
    CheckPlugin(alloc->Run(host::kODBC_SQLAllocConnect), "ODBC_SQLAllocConnect");
    connection_ = alloc->Long(1);
    auto connect = Call();
    connect->AddLong(connection_);
    connect->AddString(Sample::Get().Dsn());
    connect->AddString("");
    connect->AddString("");
    CheckPlugin(connect->Run(host::kODBC_SQLConnect), "ODBC_SQLConnect");
  }
  ~PluginSession() {
    auto disconnect = Call();
    disconnect->AddLong(connection_);
    disconnect->Run(host::kODBC_SQLDisconnect);
  }
  std::unique_ptr<host::CommandCall> Call() {
    ++commands_;
    return std::make_unique<host::CommandCall>(host_);
  }
  host::EmulatedHost& Host() { return host_; }
  // The program's variables, in whichever host answers.
  void SetVariable(const std::string& name, const PA_Variable& value) {
    if (lean_)
      lean_->Set(name, value);
    else
      host_.Variables().Set(name, value);
  }
  PA_Variable Variable(const std::string& name) {
    return lean_ ? lean_->Get(name) : host_.Variables().Get(name);
  }
  // The timed part starts: host calls and commands are counted from here.
  Stopwatch Start() {
    counter_->Reset();
    commands_ = 0;
    return Stopwatch();
  }
  // The timed part ends: its time, host calls and commands.
  Side Stop(const Stopwatch& start) {
    Side side = start.Stop();
    counter_->Report(side);
    side.commands = static_cast<double>(commands_);
    return side;
  }

  int32_t NewStatement() {
    auto call = Call();
    call->AddLong(connection_);
    call->AddLong(0);
    CheckPlugin(call->Run(host::kODBC_SQLAllocStmt), "ODBC_SQLAllocStmt");
    return call->Long(2);
  }
  void Exec(int32_t stmt, const std::string& sql) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddText(sql);
    CheckPlugin(call->Run(host::kODBC_SQLExecDirect), sql.c_str());
  }
  void Prepare(int32_t stmt, const std::string& sql) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddText(sql);
    CheckPlugin(call->Run(host::kODBC_SQLPrepare), "ODBC_SQLPrepare");
  }
  // The commands of the timed loops: the parameter list built for each command on the stack, as
  // a host does (the lean host hands over one made before).
  int32_t OnStatement(int32_t selector, int32_t stmt) {
    if (lean_) return Prepared(selector, stmt, 0, nullptr).Run(selector);
    ++commands_;
    host::CommandCall call(host_);
    call.AddLong(stmt);
    return call.Run(selector);
  }
  // A statement attribute set from a longint variable.
  void SetAttribute(int32_t stmt, int32_t attribute, int32_t value) {
    SetVariable("attributeValue", host::LongintValue(value));
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(attribute);
    host::PointerParameter pointer(host_, &Pointer("attributeValue"));
    call->AddRaw(pointer.Entry());
    CheckPlugin(call->Run(host::kODBC_SQLSetStmtAttr), "ODBC_SQLSetStmtAttr");
  }
  void BindColumn(int32_t stmt, int32_t column, const std::string& variable) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    host::PointerParameter value(host_, &Pointer(variable));
    host::PointerParameter indicator(host_, nullptr);
    call->AddRaw(value.Entry());
    call->AddRaw(indicator.Entry());
    CheckPlugin(call->Run(host::kODBC_SQLBindCol), "ODBC_SQLBindCol");
  }
  void BindParameter(int32_t stmt, int32_t number, int32_t sqlType, int32_t size,
                     const std::string& variable) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(number);
    call->AddLong(0);  // input
    call->AddLong(sqlType);
    call->AddLong(size);
    call->AddLong(0);
    host::PointerParameter value(host_, &Pointer(variable));
    host::PointerParameter indicator(host_, nullptr);
    call->AddRaw(value.Entry());
    call->AddRaw(indicator.Entry());
    CheckPlugin(call->Run(host::kODBC_SQLBindParameter), "ODBC_SQLBindParameter");
  }
  // `pointer` points at the variable: made once, as a host's code holds the pointer it passes.
  int32_t GetData(int32_t stmt, int32_t column, const PointerBlock& pointer) {
    if (lean_) return Prepared(host::kODBC_SQLGetData, stmt, column, &pointer).Run(host::kODBC_SQLGetData);
    ++commands_;
    host::CommandCall call(host_);
    call.AddLong(stmt);
    call.AddLong(column);
    host::PointerParameter value(host_, &pointer);
    call.AddRaw(value.Entry());
    call.AddLong(0);
    return call.Run(host::kODBC_SQLGetData);
  }
  void SetAutocommit(bool on) {
    SetVariable("attributeValue", host::LongintValue(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
    auto call = Call();
    call->AddLong(connection_);
    call->AddLong(SQL_ATTR_AUTOCOMMIT);
    host::PointerParameter pointer(host_, &Pointer("attributeValue"));
    call->AddRaw(pointer.Entry());
    CheckPlugin(call->Run(host::kODBC_SQLSetConnectAttr), "ODBC_SQLSetConnectAttr");
  }
  void Commit() {
    auto call = Call();
    call->AddLong(SQL_HANDLE_DBC);
    call->AddLong(connection_);
    call->AddLong(SQL_COMMIT);
    CheckPlugin(call->Run(host::kODBC_SQLEndTran), "ODBC_SQLEndTran");
  }

 private:
  // The lean host's calls of the timed loops: each parameter list made once and handed over again
  // for every command, as a host may, rather than built and released per command. A loop runs its
  // commands in the same order every time: the search starts after the last one found.
  struct PreparedCall {
    int32_t selector, stmt, column;
    const PointerBlock* variable;
    std::unique_ptr<host::PointerParameter> pointer;
    std::unique_ptr<host::CommandCall> call;
  };
  host::CommandCall& Prepared(int32_t selector, int32_t stmt, int32_t column, const PointerBlock* variable) {
    ++commands_;
    for (std::size_t tried = 0; tried < prepared_.size(); ++tried) {
      if (++next_ >= prepared_.size()) next_ = 0;
      const PreparedCall& prepared = prepared_[next_];
      if (prepared.selector == selector && prepared.stmt == stmt && prepared.column == column &&
          prepared.variable == variable)
        return *prepared.call;
    }
    PreparedCall prepared{selector, stmt, column, variable, nullptr,
                          std::make_unique<host::CommandCall>(host_)};
    prepared.call->AddLong(stmt);
    if (selector == host::kODBC_SQLGetData) {
      prepared.call->AddLong(column);
      prepared.pointer = std::make_unique<host::PointerParameter>(host_, variable);
      prepared.call->AddRaw(prepared.pointer->Entry());
      prepared.call->AddLong(0);
    }
    prepared_.push_back(std::move(prepared));
    next_ = prepared_.size() - 1;
    return *prepared_.back().call;
  }

  PointerBlock& Pointer(const std::string& name) {
    pointer_ = host::VariablePointer(name);
    return pointer_;
  }
  host::EmulatedHost host_;
  // After the host: its values are released while the handles still exist.
  std::unique_ptr<LeanVariables> lean_;
  std::unique_ptr<HostCallCounter> counter_;
  std::vector<PreparedCall> prepared_;
  std::size_t next_ = 0;  // the prepared call found last
  PointerBlock pointer_{};
  int32_t connection_ = 0;
  int64_t commands_ = 0;
};

const char* const kArrays[] = {"aa", "ab", "ac", "ad", "ae"};

// Five host arrays of `count` elements each, of the kinds a program gives the five columns: the
// varchar(32) goes into a text array, or into a string array of 80-character strings.
void MakeArrays(PluginSession& session, int32_t count, int32_t textKind = kindArrayText) {
  host::EmulatedHost& h = session.Host();
  session.SetVariable("aa", host::NewArray(h.Handles(), kindArrayLongint, count));
  session.SetVariable("ab", host::NewArray(h.Handles(), kindArrayLongint, count));
  session.SetVariable("ac", host::NewArray(h.Handles(), kindArrayReal, count));
  session.SetVariable("ad", textKind == kindArrayText
                              ? host::NewArray(h.Handles(), kindArrayText, count)
                              : host::NewArray(h.Handles(), kindArrayString, count, kStringSize));
  session.SetVariable("ae", host::NewArray(h.Handles(), kindArrayDate, count));
}

// The bytes the host holds for the arrays' values: their element blocks and their texts.
double ArrayBytes(PluginSession& session) {
  host::EmulatedHost& h = session.Host();
  double bytes = 0;
  for (const char* name : kArrays) {
    const PA_Variable array = session.Variable(name);
    bytes += h.Handles().Size(array.u.array.elements);
    if (array.kind == kindArrayText)
      for (int32_t i = 0; i <= array.u.array.count; ++i) {
        const TextElement text = host::ElementOf<TextElement>(array, i);
        if (text.handle != nullptr) bytes += h.Handles().Size(text.handle);
      }
  }
  return bytes;
}

Side PluginBlockFetch(HostMode mode, int64_t rows, int32_t block, int32_t textKind = kindArrayText) {
  PluginSession session(mode);
  const int32_t stmt = session.NewStatement();
  MakeArrays(session, block, textKind);
  session.SetAttribute(stmt, SQL_ATTR_ROW_ARRAY_SIZE, block);
  const auto start = session.Start();
  for (int32_t column = 1; column <= 5; ++column) session.BindColumn(stmt, column, kArrays[column - 1]);
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA) {
  }
  Side side = session.Stop(start);
  // Every row arrived: the arrays grew by a block at every fetch, SQL_NO_DATA included.
  const PA_Variable ints = session.Variable("aa");
  if (ints.u.array.count < rows) throw std::runtime_error("plug-in block fetch: rows missing");
  side.arrayBytes = ArrayBytes(session);
  return side;
}

const char* const kScalars[] = {"sa", "sb", "sc", "sd", "se"};

void MakeScalars(PluginSession& session) {
  session.SetVariable("sa", host::LongintValue(0));
  session.SetVariable("sb", host::LongintValue(0));
  session.SetVariable("sc", host::RealValue(0));
  session.SetVariable("sd", host::TextValue(session.Host().Handles(), ""));
  session.SetVariable("se", host::DateValue(0, 0, 0));
}

// One row a fetch into five scalar variables.
Side PluginRowFetch(HostMode mode, int64_t rows) {
  PluginSession session(mode);
  const int32_t stmt = session.NewStatement();
  MakeScalars(session);
  const auto start = session.Start();
  for (int32_t column = 1; column <= 5; ++column) session.BindColumn(stmt, column, kScalars[column - 1]);
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA) {
  }
  return session.Stop(start);
}

Side PluginGetData(HostMode mode, int64_t rows) {
  PluginSession session(mode);
  const int32_t stmt = session.NewStatement();
  MakeScalars(session);
  const char* const* scalars = kScalars;
  PointerBlock pointers[5];
  for (int32_t column = 0; column < 5; ++column) pointers[column] = host::VariablePointer(scalars[column]);
  const auto start = session.Start();
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA)
    for (int32_t column = 1; column <= 5; ++column)
      session.GetData(stmt, column, pointers[column - 1]);
  return session.Stop(start);
}

Side PluginInsert(HostMode mode, int64_t rows, int32_t block) {
  PluginSession session(mode);
  const int32_t stmt = session.NewStatement();
  session.Exec(stmt, Sample::Get().EmptyLoadTable());
  session.SetAutocommit(false);
  host::EmulatedHost& h = session.Host();
  MakeArrays(session, block);
  session.SetAttribute(stmt, SQL_ATTR_PARAMSET_SIZE, block);
  const auto start = session.Start();
  const int32_t types[] = {SQL_INTEGER, SQL_INTEGER, SQL_DOUBLE, SQL_VARCHAR, SQL_TYPE_DATE};
  for (int32_t number = 1; number <= 5; ++number)
    session.BindParameter(stmt, number, types[number - 1], number == 4 ? 32 : 0, kArrays[number - 1]);
  session.Prepare(stmt, kInsert);
  // The program fills its arrays (in the host's own memory, as the host does), then executes.
  PA_Variable a = session.Variable("aa"), b = session.Variable("ab"), c = session.Variable("ac"),
              d = session.Variable("ad"), e = session.Variable("ae");
  for (int64_t done = 0; done < rows; done += block) {
    for (int32_t row = 1; row <= block; ++row) {
      const int64_t number = done + row;
      host::PutElement(a, row, static_cast<int32_t>(number));
      host::PutElement(b, row, static_cast<int32_t>(number * 7));
      host::PutElement(c, row, static_cast<double>(number) * 0.5);
      TextElement old = host::ElementOf<TextElement>(d, row);
      if (old.handle != nullptr) h.Handles().Dispose(old.handle);
      PA_Handle text = h.NewText("row number " + std::to_string(number));
      host::PutElement(d, row, TextElement{static_cast<int16_t>(h.Handles().Size(text)), text});
      host::PutElement(e, row, host::HostDate{static_cast<int16_t>(1 + number % 28), 2, 2001});
    }
    CheckPlugin(session.OnStatement(host::kODBC_SQLExecute, stmt), "ODBC_SQLExecute");
  }
  session.Commit();
  Side side = session.Stop(start);
  session.SetAutocommit(true);
  side.arrayBytes = ArrayBytes(session);
  return side;
}

// ---- the table ----

// A side's run and the peak resident memory of the process that ran it.
struct Measured {
  Side side;
  double peakBytes = 0;
};

// Runs one side in a child process: its peak memory is then its own (the child starts from this
// process's pages, the same for every side), and no side inherits another's heap.
template <typename Run>
Measured InChild(Run run) {
  int pipe[2];
  if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(pipe[0]);
    Side side{std::nan(""), 0};
    int code = 0;
    try {
      side = run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      code = 1;
    }
    const bool sent = ::write(pipe[1], &side, sizeof side) == static_cast<ssize_t>(sizeof side);
    _exit(sent ? code : 1);
  }
  ::close(pipe[1]);
  Measured measured;
  const bool received = ::read(pipe[0], &measured.side, sizeof measured.side) ==
                        static_cast<ssize_t>(sizeof measured.side);
  ::close(pipe[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("a benchmark side failed");
  measured.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
  return measured;
}

using SideRun = std::function<Side()>;
using PluginRun = std::function<Side(HostMode)>;

// One benchmark row: each side in every iteration, their µs per row and the ratio as counters,
// their peak memory and the host arrays' bytes in MB. `plainSlots`, when given, is the plain loop
// with the plug-in's slot sizes. The plug-in runs twice, in the emulated host and in the lean one
// (lean_us_row, ratio_lean): the difference is the emulated host's own share. Its host calls are
// counted by kind, per row and per command.
void SideBySide(benchmark::State& state, int64_t rows, const SideRun& plain, const PluginRun& plugin,
                const SideRun& plainSlots = nullptr) {
  try {
    Sample::Get();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  // One side alone, in this process, for a profiler: ZORVAN_BENCH_SIDE=plain|plugin|lean|slots.
  if (const char* only = std::getenv("ZORVAN_BENCH_SIDE"); only != nullptr && *only != '\0') {
    const std::string side = only;
    SideRun run = side == "plain"   ? plain
                  : side == "slots" ? plainSlots
                  : side == "lean"  ? SideRun([&] { return plugin(HostMode::kLean); })
                                    : SideRun([&] { return plugin(HostMode::kEmulated); });
    if (!run) {
      state.SkipWithError("this benchmark has no such side");
      return;
    }
    double total = 0;
    for (auto _ : state) {
      const Side measured = run();
      total += measured.seconds;
      state.SetIterationTime(measured.seconds);
    }
    state.counters[side + "_us_row"] =
        total * 1e6 / (static_cast<double>(rows) * static_cast<double>(state.iterations()));
    return;
  }
  double plainTotal = 0, pluginTotal = 0, slotsTotal = 0, leanTotal = 0;
  double plainCpu = 0, pluginCpu = 0, leanCpu = 0;
  double plainPeak = 0, pluginPeak = 0, arrays = 0;
  Side calls;  // the plug-in's host calls: the same in every iteration
  for (auto _ : state) {
    const Measured p = InChild(plain);
    const Measured q = InChild([&] { return plugin(HostMode::kEmulated); });
    const Measured lean = InChild([&] { return plugin(HostMode::kLean); });
    leanTotal += lean.side.seconds;
    plainCpu += p.side.cpuSeconds;
    pluginCpu += q.side.cpuSeconds;
    leanCpu += lean.side.cpuSeconds;
    plainTotal += p.side.seconds;
    pluginTotal += q.side.seconds;
    plainPeak = std::max(plainPeak, p.peakBytes);
    pluginPeak = std::max(pluginPeak, q.peakBytes);
    arrays = q.side.arrayBytes;
    calls = q.side;
    if (plainSlots) slotsTotal += InChild(plainSlots).side.seconds;
    state.SetIterationTime(q.side.seconds);
  }
  const double perRow = 1e6 / (static_cast<double>(rows) * static_cast<double>(state.iterations()));
  state.counters["plain_us_row"] = plainTotal * perRow;
  state.counters["plugin_us_row"] = pluginTotal * perRow;
  state.counters["ratio"] = pluginTotal / plainTotal;
  state.counters["lean_us_row"] = leanTotal * perRow;
  state.counters["ratio_lean"] = leanTotal / plainTotal;
  state.counters["plain_cpu_us_row"] = plainCpu * perRow;
  state.counters["plugin_cpu_us_row"] = pluginCpu * perRow;
  state.counters["lean_cpu_us_row"] = leanCpu * perRow;
  state.counters["ratio_cpu"] = pluginCpu / plainCpu;
  state.counters["ratio_lean_cpu"] = leanCpu / plainCpu;
  if (plainSlots) {
    state.counters["plain_slots_us_row"] = slotsTotal * perRow;
    state.counters["ratio_slots"] = pluginTotal / slotsTotal;
  }
  const double rowCount = static_cast<double>(rows);
  state.counters["host_calls_row"] = calls.hostCalls / rowCount;
  state.counters["host_calls_cmd"] = calls.commands > 0 ? calls.hostCalls / calls.commands : 0;
  state.counters["var_calls_row"] = calls.variableCalls / rowCount;
  state.counters["text_calls_row"] = calls.textCalls / rowCount;
  state.counters["handle_calls_row"] = calls.handleCalls / rowCount;
  state.counters["flag_calls_row"] = calls.flagCalls / rowCount;
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["plain_peak_MB"] = plainPeak / kMB;
  state.counters["plugin_peak_MB"] = pluginPeak / kMB;
  state.counters["arrays_MB"] = arrays / kMB;
}

void BlockFetch(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, kBlock, kTextWidth); },
             [&](HostMode mode) { return PluginBlockFetch(mode, rows, kBlock); },
             [&] { return PlainBlockFetch(rows, kBlock, kPluginTextSlot); });
}

// The same with the varchar(32) column in a string array.
void BlockFetchStrings(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, kBlock, kTextWidth); },
             [&](HostMode mode) { return PluginBlockFetch(mode, rows, kBlock, kindArrayString); },
             [&] { return PlainBlockFetch(rows, kBlock, kPluginStringSlot); });
}

void RowFetch(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, 1, kTextWidth); },
             [&](HostMode mode) { return PluginRowFetch(mode, rows); },
             [&] { return PlainBlockFetch(rows, 1, kPluginTextSlot); });
}

void GetData(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainGetData(rows, kTextWidth); },
             [&](HostMode mode) { return PluginGetData(mode, rows); },
             [&] { return PlainGetData(rows, kPluginTextSlot); });
}

void ArrayInsert(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainInsert(rows, kBlock); },
             [&](HostMode mode) { return PluginInsert(mode, rows, kBlock); });
}

void RowInsert(benchmark::State& state) {
  const int64_t rows = RowsOf(state);
  SideBySide(state, rows, [&] { return PlainInsert(rows, 1); }, [&](HostMode mode) { return PluginInsert(mode, rows, 1); });
}

}  // namespace

BENCHMARK(BlockFetch)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BlockFetchStrings)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowFetch)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GetData)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArrayInsert)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowInsert)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
