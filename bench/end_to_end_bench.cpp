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

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "arrays.h"
#include "command_call.h"
#include "command_numbers.h"
#include "emulated_host.h"
#include "odbc_sandbox.h"
#include "pointers.h"
#include "server_sources.h"
#include "values.h"
#include "variable_store.h"

namespace {

constexpr int32_t kBlock = 1000;
constexpr int32_t kTableRows = 1000000;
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

// The statement that fills `t` with rows 1 to kTableRows, in the dialect of the DBMS.
std::string FillSample(const std::string& dbms) {
  const std::string rows = std::to_string(kTableRows);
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

// What one side's run gives back: its time, and the bytes of the host arrays it left (0 for the
// plain side).
struct Side {
  double seconds = 0;
  double arrayBytes = 0;
};

Side PlainBlockFetch(int64_t rows, int32_t block, int32_t textWidth) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(block)), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  // Timed from the buffers' allocation on, as the plug-in's binding allocates its own.
  const auto start = Clock::now();
  PlainRows buffers(block, textWidth);
  buffers.BindColumns(stmt);
  session.Exec(stmt, Select(rows));
  int64_t total = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    total += static_cast<int64_t>(fetched);
    benchmark::DoNotOptimize(buffers.a.data());
  }
  const double elapsed = Seconds(start);
  if (total != rows) throw std::runtime_error("plain block fetch: rows missing");
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return {elapsed};
}

Side PlainGetData(int64_t rows, int32_t textWidth) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  const auto start = Clock::now();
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
  const double elapsed = Seconds(start);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return {elapsed};
}

Side PlainInsert(int64_t rows, int32_t block) {
  PlainSession session(Sample::Get().Dsn());
  SQLHSTMT stmt = session.NewStatement();
  session.Exec(stmt, "DELETE FROM u");
  session.Autocommit(false);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(block)), 0);
  const auto start = Clock::now();
  PlainRows buffers(block, kTextWidth);
  buffers.BindParameters(stmt);
  std::string insert = kInsert;
  Check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS), "prepare");
  for (int64_t done = 0; done < rows; done += block) {
    for (int32_t row = 0; row < block; ++row) buffers.Fill(row, done + row + 1);
    Check(SQLExecute(stmt), "insert");
  }
  session.Commit();
  const double elapsed = Seconds(start);
  session.Autocommit(true);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return {elapsed};
}

// ---- the plug-in side ----

// A host program: the module loaded into the emulated host, connected to the data source.
class PluginSession {
 public:
  PluginSession() {
    if (!host_.Load(ZORVAN_MODULE_PATH)) throw std::runtime_error("cannot load " + host_.LoadError());
    host_.Initialise(-1);
    host_.RecordCalls(false);
    host_.Handles().MoveOnEveryResize(false);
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
  std::unique_ptr<host::CommandCall> Call() { return std::make_unique<host::CommandCall>(host_); }
  host::EmulatedHost& Host() { return host_; }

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
  int32_t OnStatement(int32_t selector, int32_t stmt) {
    auto call = Call();
    call->AddLong(stmt);
    return call->Run(selector);
  }
  // A statement attribute set from a longint variable.
  void SetAttribute(int32_t stmt, int32_t attribute, int32_t value) {
    host_.Variables().Set("attributeValue", host::LongintValue(value));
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
  int32_t GetData(int32_t stmt, int32_t column, const std::string& variable) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    host::PointerParameter value(host_, &Pointer(variable));
    call->AddRaw(value.Entry());
    call->AddLong(0);
    return call->Run(host::kODBC_SQLGetData);
  }
  void SetAutocommit(bool on) {
    host_.Variables().Set("attributeValue", host::LongintValue(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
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
  PointerBlock& Pointer(const std::string& name) {
    pointer_ = host::VariablePointer(name);
    return pointer_;
  }
  host::EmulatedHost host_;
  PointerBlock pointer_{};
  int32_t connection_ = 0;
};

const char* const kArrays[] = {"aa", "ab", "ac", "ad", "ae"};

// Five host arrays of `count` elements each, of the kinds a program gives the five columns: the
// varchar(32) goes into a text array, or into a string array of 80-character strings.
void MakeArrays(PluginSession& session, int32_t count, int32_t textKind = kindArrayText) {
  host::EmulatedHost& h = session.Host();
  h.Variables().Set("aa", host::NewArray(h.Handles(), kindArrayLongint, count));
  h.Variables().Set("ab", host::NewArray(h.Handles(), kindArrayLongint, count));
  h.Variables().Set("ac", host::NewArray(h.Handles(), kindArrayReal, count));
  h.Variables().Set("ad", textKind == kindArrayText
                              ? host::NewArray(h.Handles(), kindArrayText, count)
                              : host::NewArray(h.Handles(), kindArrayString, count, kStringSize));
  h.Variables().Set("ae", host::NewArray(h.Handles(), kindArrayDate, count));
}

// The bytes the host holds for the arrays' values: their element blocks and their texts.
double ArrayBytes(PluginSession& session) {
  host::EmulatedHost& h = session.Host();
  double bytes = 0;
  for (const char* name : kArrays) {
    const PA_Variable array = h.Variables().Get(name);
    bytes += h.Handles().Size(array.u.array.elements);
    if (array.kind == kindArrayText)
      for (int32_t i = 0; i <= array.u.array.count; ++i) {
        const TextElement text = host::ElementOf<TextElement>(array, i);
        if (text.handle != nullptr) bytes += h.Handles().Size(text.handle);
      }
  }
  return bytes;
}

Side PluginBlockFetch(int64_t rows, int32_t block, int32_t textKind = kindArrayText) {
  PluginSession session;
  const int32_t stmt = session.NewStatement();
  MakeArrays(session, block, textKind);
  session.SetAttribute(stmt, SQL_ATTR_ROW_ARRAY_SIZE, block);
  const auto start = Clock::now();
  for (int32_t column = 1; column <= 5; ++column) session.BindColumn(stmt, column, kArrays[column - 1]);
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA) {
  }
  const double elapsed = Seconds(start);
  // Every row arrived: the arrays grew by a block at every fetch, SQL_NO_DATA included.
  const PA_Variable ints = session.Host().Variables().Get("aa");
  if (ints.u.array.count < rows) throw std::runtime_error("plug-in block fetch: rows missing");
  return {elapsed, ArrayBytes(session)};
}

const char* const kScalars[] = {"sa", "sb", "sc", "sd", "se"};

void MakeScalars(PluginSession& session) {
  host::VariableStore& variables = session.Host().Variables();
  variables.Set("sa", host::LongintValue(0));
  variables.Set("sb", host::LongintValue(0));
  variables.Set("sc", host::RealValue(0));
  variables.Set("sd", host::TextValue(session.Host().Handles(), ""));
  variables.Set("se", host::DateValue(0, 0, 0));
}

// One row a fetch into five scalar variables.
Side PluginRowFetch(int64_t rows) {
  PluginSession session;
  const int32_t stmt = session.NewStatement();
  MakeScalars(session);
  const auto start = Clock::now();
  for (int32_t column = 1; column <= 5; ++column) session.BindColumn(stmt, column, kScalars[column - 1]);
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA) {
  }
  return {Seconds(start)};
}

Side PluginGetData(int64_t rows) {
  PluginSession session;
  const int32_t stmt = session.NewStatement();
  MakeScalars(session);
  const char* const* scalars = kScalars;
  const auto start = Clock::now();
  session.Exec(stmt, Select(rows));
  while (session.OnStatement(host::kODBC_SQLFetch, stmt) != SQL_NO_DATA)
    for (int32_t column = 1; column <= 5; ++column) session.GetData(stmt, column, scalars[column - 1]);
  return {Seconds(start)};
}

Side PluginInsert(int64_t rows, int32_t block) {
  PluginSession session;
  const int32_t stmt = session.NewStatement();
  session.Exec(stmt, "DELETE FROM u");
  session.SetAutocommit(false);
  host::EmulatedHost& h = session.Host();
  MakeArrays(session, block);
  session.SetAttribute(stmt, SQL_ATTR_PARAMSET_SIZE, block);
  const auto start = Clock::now();
  const int32_t types[] = {SQL_INTEGER, SQL_INTEGER, SQL_DOUBLE, SQL_VARCHAR, SQL_TYPE_DATE};
  for (int32_t number = 1; number <= 5; ++number)
    session.BindParameter(stmt, number, types[number - 1], number == 4 ? 32 : 0, kArrays[number - 1]);
  session.Prepare(stmt, kInsert);
  // The program fills its arrays (in the host's own memory, as the host does), then executes.
  PA_Variable a = h.Variables().Get("aa"), b = h.Variables().Get("ab"), c = h.Variables().Get("ac"),
              d = h.Variables().Get("ad"), e = h.Variables().Get("ae");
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
  const double elapsed = Seconds(start);
  session.SetAutocommit(true);
  return {elapsed, ArrayBytes(session)};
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

// One benchmark row: each side in every iteration, their µs per row and the ratio as counters,
// their peak memory and the host arrays' bytes in MB. `plainSlots`, when given, is the plain loop
// with the plug-in's slot sizes.
void SideBySide(benchmark::State& state, int64_t rows, const SideRun& plain, const SideRun& plugin,
                const SideRun& plainSlots = nullptr) {
  try {
    Sample::Get();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double plainTotal = 0, pluginTotal = 0, slotsTotal = 0;
  double plainPeak = 0, pluginPeak = 0, arrays = 0;
  for (auto _ : state) {
    const Measured p = InChild(plain);
    const Measured q = InChild(plugin);
    plainTotal += p.side.seconds;
    pluginTotal += q.side.seconds;
    plainPeak = std::max(plainPeak, p.peakBytes);
    pluginPeak = std::max(pluginPeak, q.peakBytes);
    arrays = q.side.arrayBytes;
    if (plainSlots) slotsTotal += InChild(plainSlots).side.seconds;
    state.SetIterationTime(q.side.seconds);
  }
  const double perRow = 1e6 / (static_cast<double>(rows) * static_cast<double>(state.iterations()));
  state.counters["plain_us_row"] = plainTotal * perRow;
  state.counters["plugin_us_row"] = pluginTotal * perRow;
  state.counters["ratio"] = pluginTotal / plainTotal;
  if (plainSlots) {
    state.counters["plain_slots_us_row"] = slotsTotal * perRow;
    state.counters["ratio_slots"] = pluginTotal / slotsTotal;
  }
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["plain_peak_MB"] = plainPeak / kMB;
  state.counters["plugin_peak_MB"] = pluginPeak / kMB;
  state.counters["arrays_MB"] = arrays / kMB;
}

void BlockFetch(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, kBlock, kTextWidth); },
             [&] { return PluginBlockFetch(rows, kBlock); },
             [&] { return PlainBlockFetch(rows, kBlock, kPluginTextSlot); });
}

// The same with the varchar(32) column in a string array.
void BlockFetchStrings(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, kBlock, kTextWidth); },
             [&] { return PluginBlockFetch(rows, kBlock, kindArrayString); },
             [&] { return PlainBlockFetch(rows, kBlock, kPluginStringSlot); });
}

void RowFetch(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainBlockFetch(rows, 1, kTextWidth); },
             [&] { return PluginRowFetch(rows); },
             [&] { return PlainBlockFetch(rows, 1, kPluginTextSlot); });
}

void GetData(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainGetData(rows, kTextWidth); },
             [&] { return PluginGetData(rows); },
             [&] { return PlainGetData(rows, kPluginTextSlot); });
}

void ArrayInsert(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainInsert(rows, kBlock); },
             [&] { return PluginInsert(rows, kBlock); });
}

void RowInsert(benchmark::State& state) {
  const int64_t rows = state.range(0);
  SideBySide(state, rows, [&] { return PlainInsert(rows, 1); }, [&] { return PluginInsert(rows, 1); });
}

}  // namespace

BENCHMARK(BlockFetch)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BlockFetchStrings)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowFetch)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GetData)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArrayInsert)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowInsert)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
