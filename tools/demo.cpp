// The demo: the plug-in in the emulated host, against the embedded SQLite data source of a
// private ODBC configuration. It lists the drivers and data sources, connects, names the DBMS,
// creates a sample table, inserts its rows from host arrays in one execution, lists the table's
// columns, describes and prints a query's result fetched in blocks into host arrays, and
// disconnects, printing each command and its result. When one fails, its error handler reports
// and the driver's diagnostics are read back with ODBC_SQLGetDiagRec.
//
//   demo                        the embedded data source
//   demo --data-source NAME     another data source name (an unknown one shows a failure)
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arrays.h"
#include "command_call.h"
#include "command_numbers.h"
#include "emulated_host.h"
#include "method_registry.h"
#include "odbc_sandbox.h"
#include "pointers.h"
#include "values.h"
#include "variable_store.h"

namespace {

// Turns a command's result into text. Codes that ODBC itself does not define reach the default and
// are shown as the plug-in's own: 11003, say, prints as "plug-in error 11003".
std::string ResultName(int32_t rc) {
  switch (rc) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    default: return "plug-in error " + std::to_string(rc);
  }
}

// The name of an SQL type a column is described with, as ODBC's headers spell it.
std::string SqlTypeName(int32_t type) {
  // Built once, on the first call, and searched in order; the numbers differ from one another, so
  // the order of the entries does not matter.
  static const std::pair<int32_t, const char*> kNames[] = {
      {SQL_CHAR, "SQL_CHAR"},           {SQL_VARCHAR, "SQL_VARCHAR"},
      {SQL_LONGVARCHAR, "SQL_LONGVARCHAR"}, {SQL_WCHAR, "SQL_WCHAR"},
      {SQL_WVARCHAR, "SQL_WVARCHAR"},   {SQL_WLONGVARCHAR, "SQL_WLONGVARCHAR"},
      {SQL_DECIMAL, "SQL_DECIMAL"},     {SQL_NUMERIC, "SQL_NUMERIC"},
      {SQL_SMALLINT, "SQL_SMALLINT"},   {SQL_INTEGER, "SQL_INTEGER"},
      {SQL_REAL, "SQL_REAL"},           {SQL_FLOAT, "SQL_FLOAT"},
      {SQL_DOUBLE, "SQL_DOUBLE"},       {SQL_BIT, "SQL_BIT"},
      {SQL_TINYINT, "SQL_TINYINT"},     {SQL_BIGINT, "SQL_BIGINT"},
      {SQL_BINARY, "SQL_BINARY"},       {SQL_VARBINARY, "SQL_VARBINARY"},
      {SQL_LONGVARBINARY, "SQL_LONGVARBINARY"}, {SQL_TYPE_DATE, "SQL_TYPE_DATE"},
      {SQL_TYPE_TIME, "SQL_TYPE_TIME"}, {SQL_TYPE_TIMESTAMP, "SQL_TYPE_TIMESTAMP"},
      {SQL_GUID, "SQL_GUID"},
  };
  // A type that is missing from the table, such as one a driver defines for itself, is still
  // shown, by its number.
  for (const auto& [number, name] : kNames)
    if (number == type) return name;
  return "SQL type " + std::to_string(type);
}

// Only exactly 1 takes the singular, so an empty block reads "0 rows".
std::string Rows(int64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// A driver's attribute list separates its pairs with NULs.
std::string Readable(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // The trailing NULs are gone by now, so no separator is left dangling: "A=1\0B=2\0\0" becomes
  // "A=1; B=2". The search can resume at the replaced position because the inserted text holds no
  // NUL.
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
    text.replace(at, 1, "; ");
  return text;
}

// The sample rows, as a host program holds them in its arrays (element 0 is the host's own).
struct SampleRow {
  // Sent as element i of its own array: MakeSample turns these rows into one host array per field,
  // so a field added here needs an array, a binding and a column in the INSERT as well.
  int32_t id;
  const char* name;
  double price;
  // False makes MakeSample send SQL_NULL_DATA as the row's indicator; the price beside it is then
  // only a filler, as the 0 of row 3 is.
  bool priceKnown;
  // Initialised in the order day, month, year: {14, 7, 2024} is printed as 2024-07-14.
  host::HostDate added;
};
const SampleRow kSampleRows[] = {
    {1, "Crème brûlée", 6.5, true, {14, 7, 2024}},
    {2, "Tarte Tatin", 5.25, true, {2, 1, 2025}},
    {3, "Île flottante", 0, false, {31, 12, 2025}},
    {4, "Éclair au café", 3.8, true, {29, 2, 2024}},
};
// Follows the table above (4 now). It sizes the host arrays and is also the value of
// SQL_ATTR_PARAMSET_SIZE, so the two cannot drift apart.
constexpr int32_t kSampleCount = sizeof kSampleRows / sizeof kSampleRows[0];
// Rows fetched at a time: fewer than the table holds, so the last block is partial.
constexpr int32_t kBlock = 3;

// Holds one connection and the host it runs in. Every command goes the same way: Call() makes a
// fresh parameter list, the Add functions append to it in the command's order, Run executes it,
// Succeeded prints the outcome, and results are read back from the same object by parameter
// number, counted from 1. Larger values travel through named host variables that PointerTo refers
// to.
class Demo {
 public:
  // The sandbox is constructed before the host, by the order of the members, so the private
  // configuration is set up before Run loads the plug-in.
  explicit Demo(std::string module)
      : module_(std::move(module)), sandbox_(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, false) {}

  // Returns 0 only if connecting, each step on the data, the commit and the disconnection all
  // succeeded, and 1 otherwise; main passes this on as the exit code.
  int Run(const std::string& dataSource) {
    std::cout << "private ODBC configuration in " << sandbox_.Folder() << '\n';
    // The classic sets: the accented names reach the database as Windows-1252 bytes.
    std::cout << "host character sets: classic (texts in Mac Roman, the plug-in's ANSI set "
                 "Windows-1252)\n";
    // Switched on before the module is loaded, so that alerts raised during initialisation are
    // covered too.
    host_.EchoAlerts(true);
    if (!host_.Load(module_)) {
      std::cout << "cannot load " << module_ << ": " << host_.LoadError() << '\n';
      return 1;
    }
    std::cout << "loaded " << module_ << "; initialisation answered "
              << host_.Initialise(-1) << '\n';
    // Installed ahead of the first ODBC command, so that a failure in any of the steps below
    // reaches the handler.
    SetErrorHandler();

    // Both listings come before a connection is allocated, because they need only the ODBC
    // environment. A failure in them is printed but does not change the exit code.
    List("drivers", host::kODBC_SQLDrivers);
    List("data sources", host::kODBC_SQLDataSources);

    auto alloc = Call();
    alloc->AddLong(0);
    // Without a connection ID there is nothing to disconnect, so this is the one failed command
    // after which Run returns at once.
    if (!Succeeded("ODBC_SQLAllocConnect", alloc->Run(host::kODBC_SQLAllocConnect))) return 1;
    connection_ = alloc->Long(1);
    std::cout << "  connection ID " << connection_ << '\n';

    auto connect = Call();
    connect->AddLong(connection_);
    connect->AddString(dataSource);
    connect->AddString("");
    connect->AddString("");
    // Naming SQL_HANDLE_DBC and the connection lets Succeeded read the driver's reasons, which is
    // what shows why an unknown data source name was refused.
    bool ok = Succeeded("ODBC_SQLConnect to " + dataSource + " (no user name, no password)",
                        connect->Run(host::kODBC_SQLConnect), SQL_HANDLE_DBC, connection_);
    // The chain stops at the first step that fails. The order matters: ListColumns and Query both
    // work on the table that MakeSample creates and fills.
    if (ok) ok = NameTheDbms() && MakeSample() && ListColumns() && Query();
    if (ok) {
      auto commit = Call();
      commit->AddLong(SQL_HANDLE_DBC);
      commit->AddLong(connection_);
      commit->AddLong(SQL_COMMIT);
      ok = Succeeded("ODBC_SQLEndTran, commit", commit->Run(host::kODBC_SQLEndTran), SQL_HANDLE_DBC,
                     connection_);
    }
    // Reached after a failure as well, even that of the connection itself. The result is kept in
    // its own variable, so that a false `ok` cannot short-circuit the command away.
    auto disconnect = Call();
    disconnect->AddLong(connection_);
    const bool disconnected =
        Succeeded("ODBC_SQLDisconnect", disconnect->Run(host::kODBC_SQLDisconnect));
    return ok && disconnected ? 0 : 1;
  }

 private:
  // Each command gets a new list, so parameter numbers start at 1 again and no value is left over
  // from the command before. The caller must keep the object for as long as it reads results from
  // it.
  std::unique_ptr<host::CommandCall> Call() { return std::make_unique<host::CommandCall>(host_); }
  host::VariableStore& Variables() { return host_.Variables(); }

  // A pointer parameter to the variable `name` (nullptr: nil) that lives until the demo ends.
  void* PointerTo(const char* name) {
    const PointerBlock pointer = host::VariablePointer(name == nullptr ? "" : name);
    // Held through unique_ptr, so that the vector can grow without moving the parameter objects
    // whose entries were handed out earlier. Nothing is removed from it: each binding adds to it
    // for good.
    pointers_.push_back(std::make_unique<host::PointerParameter>(host_, name ? &pointer : nullptr));
    return pointers_.back()->Entry();
  }

  // The program's error handler: a host method that the plug-in runs, inside the failing command,
  // with the code and the plug-in's message (empty for an ODBC error).
  void SetErrorHandler() {
    // The lambda captures nothing and so depends on no state of the demo. It prints only if it is
    // given exactly two values, the code first and the message second.
    host_.Methods().Add("OnODBCError", [](const std::vector<PA_Variable>& parameters) {
      if (parameters.size() == 2)
        std::cout << "  error handler: code " << host::LongintOf(parameters[0]) << ", message \""
                  << host::StringOf(parameters[1]) << "\"\n";
      return host::UndefinedValue();
    });
    auto call = Call();
    call->AddString("OnODBCError");
    call->Run(host::kODBC_SetErrorHandler);
    std::cout << "ODBC_SetErrorHandler: OnODBCError\n";
  }

  // Prints a command's result and, when the driver failed, the diagnostic records of the handle
  // it names (handle type and ID; none for the environment's own commands).
  bool Succeeded(const std::string& what, int32_t rc, int32_t handleType = 0, int32_t id = 0) {
    // SQL_NO_DATA counts as success here; callers to whom it means the end of a list or a result
    // test for it before they call this.
    std::cout << what << ": " << ResultName(rc) << '\n';
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return true;
    // Diagnostic records are numbered from 1 and read until the command no longer answers
    // SQL_SUCCESS, which happens at the latest after the last record. With handle type 0 the loop
    // does not run at all. The command is run directly and not through Succeeded, which would
    // otherwise call itself when the records run out.
    for (int32_t record = 1; handleType != 0; ++record) {
      auto diag = Call();
      diag->AddLong(handleType);
      diag->AddLong(id);
      diag->AddLong(record);
      diag->AddString("");
      diag->AddLong(0);
      diag->AddEmptyText();
      if (diag->Run(host::kODBC_SQLGetDiagRec) != SQL_SUCCESS) break;
      // Parameter 4 is the SQLSTATE and 6 the message text; the driver's native error number, in
      // 5, is not shown.
      std::cout << "  diagnostic: " << diag->String(4) << " " << diag->Text(6) << '\n';
    }
    return false;
  }

  // Walks ODBC_SQLDrivers or ODBC_SQLDataSources from the first entry to SQL_NO_DATA.
  void List(const char* what, int32_t selector) {
    std::cout << what << ":\n";
    // The first round asks for the first entry and each later one for the next. ODBC keeps the
    // position between the calls, so starting with SQL_FETCH_NEXT could resume an earlier walk
    // halfway.
    for (int32_t direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
      auto call = Call();
      call->AddLong(direction);
      call->AddEmptyText();
      call->AddEmptyText();
      const int32_t rc = call->Run(selector);
      if (rc == SQL_NO_DATA) break;
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        // Called for its output only. No handle type is passed, so it prints the result without
        // looking for diagnostic records.
        Succeeded(std::string("  listing ") + what, rc);
        break;
      }
      std::cout << "  " << call->Text(2) << ": " << Readable(call->Text(3)) << '\n';
    }
  }

  bool NameTheDbms() {
    // Both elements must have one type for the braced list to work. They do: std::pair deduces
    // const char* for each label, although the two literals differ in length.
    for (const auto& [info, label] : {std::pair{SQL_DBMS_NAME, "DBMS name"},
                                      std::pair{SQL_DBMS_VER, "DBMS version"}}) {
      // Gives the variable a string value for the plug-in to write to, and clears the first
      // round's answer so that it cannot pass for the DBMS version.
      Variables().Set("answer", host::StringValue(""));
      auto call = Call();
      call->AddLong(connection_);
      call->AddLong(info);
      call->AddRaw(PointerTo("answer"));
      if (!Succeeded(std::string("ODBC_SQLGetInfo, ") + label, call->Run(host::kODBC_SQLGetInfo),
                     SQL_HANDLE_DBC, connection_))
        return false;
      std::cout << "  " << label << ": " << host::StringOf(Variables().Get("answer")) << '\n';
    }
    return true;
  }

  // The ID comes back in parameter 2, which goes in as 0; MakeSample takes a 0 here as a failed
  // allocation.
  int32_t NewStatement() {
    auto call = Call();
    call->AddLong(connection_);
    call->AddLong(0);
    Succeeded("ODBC_SQLAllocStmt", call->Run(host::kODBC_SQLAllocStmt), SQL_HANDLE_DBC, connection_);
    std::cout << "  statement ID " << call->Long(2) << '\n';
    return call->Long(2);
  }

  // For commands whose only parameter is the statement, such as ODBC_SQLExecute.
  bool OnStatement(const std::string& what, int32_t selector, int32_t statement) {
    auto call = Call();
    call->AddLong(statement);
    return Succeeded(what, call->Run(selector), SQL_HANDLE_STMT, statement);
  }

  bool WithText(const std::string& what, int32_t selector, int32_t statement, const std::string& sql) {
    auto call = Call();
    call->AddLong(statement);
    call->AddText(sql);
    return Succeeded(what + ": " + sql, call->Run(selector), SQL_HANDLE_STMT, statement);
  }

  // A statement attribute from a longint variable.
  bool SetAttribute(int32_t statement, int32_t attribute, const char* label, int32_t value) {
    // One host variable serves all such attributes: MakeSample leaves 4 in it for the parameter
    // sets and FetchBlocks later overwrites that with 3 for the row block. Its value therefore
    // means something only while the command runs.
    Variables().Set("attribute", host::LongintValue(value));
    return SetStmtAttr(statement, attribute, "attribute",
                       std::string(label) + " " + std::to_string(value));
  }

  // The driver writes into a held target after each fetch or execution.
  bool HoldTarget(int32_t statement, int32_t attribute, const char* label, const char* variable) {
    // Unlike SetAttribute, this needs a variable of its own that stays in use after the command:
    // FetchBlocks reads "fetched" again after every fetch, so no other step may reuse that name
    // meanwhile.
    return SetStmtAttr(statement, attribute, variable, std::string(label) + " -> " + variable);
  }

  // ODBC_SQLSetStmtAttr with a pointer to `variable`; `what` names it in the output.
  bool SetStmtAttr(int32_t statement, int32_t attribute, const char* variable,
                   const std::string& what) {
    auto call = Call();
    call->AddLong(statement);
    call->AddLong(attribute);
    call->AddRaw(PointerTo(variable));
    return Succeeded("ODBC_SQLSetStmtAttr " + what, call->Run(host::kODBC_SQLSetStmtAttr),
                     SQL_HANDLE_STMT, statement);
  }

  // `size` is the column size. It matters for the text column, where 40 matches VARCHAR(40); the
  // integer, double and date columns pass 0. A null `indicator` becomes a nil pointer, and that
  // parameter then has no way to send a NULL.
  bool BindParameter(int32_t statement, int32_t number, int32_t sqlType, int32_t size,
                     const char* variable, const char* indicator) {
    auto call = Call();
    call->AddLong(statement);
    call->AddLong(number);
    call->AddLong(0);  // input
    call->AddLong(sqlType);
    call->AddLong(size);
    // Decimal digits: none of the four columns has a scale to declare.
    call->AddLong(0);
    call->AddRaw(PointerTo(variable));
    call->AddRaw(PointerTo(indicator));
    return Succeeded("ODBC_SQLBindParameter " + std::to_string(number) + " <- " + variable,
                     call->Run(host::kODBC_SQLBindParameter), SQL_HANDLE_STMT, statement);
  }

  bool BindColumn(int32_t statement, int32_t column, const char* variable, const char* indicator) {
    auto call = Call();
    call->AddLong(statement);
    call->AddLong(column);
    call->AddRaw(PointerTo(variable));
    call->AddRaw(PointerTo(indicator));
    return Succeeded("ODBC_SQLBindCol " + std::to_string(column) + " -> " + variable,
                     call->Run(host::kODBC_SQLBindCol), SQL_HANDLE_STMT, statement);
  }

  // SQL_DROP frees the statement together with its cursor and bindings, so the ID must not be used
  // afterwards; the steps that succeed therefore end with this call.
  bool Drop(int32_t statement) {
    auto call = Call();
    call->AddLong(statement);
    call->AddLong(SQL_DROP);
    return Succeeded("ODBC_SQLFreeStmt, SQL_DROP", call->Run(host::kODBC_SQLFreeStmt),
                     SQL_HANDLE_STMT, statement);
  }

  // The table, and its rows sent from four host arrays in one execution; the third row's price
  // goes as NULL through an indicator array.
  bool MakeSample() {
    const int32_t statement = NewStatement();
    if (statement == 0 ||
        !WithText("ODBC_SQLExecDirect", host::kODBC_SQLExecDirect, statement,
                  "CREATE TABLE sample (id INTEGER, name VARCHAR(40), price DOUBLE PRECISION, "
                  "added DATE)"))
      return false;
    host::HandleStore& handles = host_.Handles();
    PA_Variable ids = host::NewArray(handles, kindArrayLongint, kSampleCount);
    PA_Variable names = host::NewArray(handles, kindArrayText, kSampleCount);
    PA_Variable prices = host::NewArray(handles, kindArrayReal, kSampleCount);
    PA_Variable priceKnown = host::NewArray(handles, kindArrayLongint, kSampleCount);
    PA_Variable dates = host::NewArray(handles, kindArrayDate, kSampleCount);
    // Host arrays count from 1, the C++ table from 0: element 1 takes kSampleRows[0] and element 4
    // takes kSampleRows[3].
    for (int32_t i = 1; i <= kSampleCount; ++i) {
      const SampleRow& row = kSampleRows[i - 1];
      host::PutElement(ids, i, row.id);
      PA_Handle text = host_.NewText(row.name);
      // The length is taken from the host's handle and not from row.name, because the host keeps
      // its texts in its own character set, where an accented letter can take a different number
      // of bytes.
      host::PutElement(names, i, TextElement{static_cast<int16_t>(handles.Size(text)), text});
      host::PutElement(prices, i, row.price);
      // For a double any indicator other than SQL_NULL_DATA means that the value counts, so 0 will
      // do. The four elements become 0, 0, SQL_NULL_DATA, 0. The explicit int32_t matches the
      // element size of a longint array.
      host::PutElement(priceKnown, i, row.priceKnown ? int32_t{0} : int32_t{SQL_NULL_DATA});
      host::PutElement(dates, i, row.added);
    }
    // The arrays are filled first and then stored under the names that the bindings below refer
    // to, so a name changed here must change there too.
    Variables().Set("ids", ids);
    Variables().Set("names", names);
    Variables().Set("prices", prices);
    Variables().Set("priceIndicators", priceKnown);
    Variables().Set("dates", dates);
    // SQL_ATTR_PARAMSET_SIZE is what makes one execution send all four rows; ODBC's default of 1
    // would insert only the first. Size and bindings must both be in place before ODBC_SQLExecute,
    // and && keeps it from running if one of them failed.
    const bool ok =
        WithText("ODBC_SQLPrepare", host::kODBC_SQLPrepare, statement,
                 "INSERT INTO sample (id, name, price, added) VALUES (?, ?, ?, ?)") &&
        SetAttribute(statement, SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", kSampleCount) &&
        BindParameter(statement, 1, SQL_INTEGER, 0, "ids", nullptr) &&
        BindParameter(statement, 2, SQL_VARCHAR, 40, "names", nullptr) &&
        BindParameter(statement, 3, SQL_DOUBLE, 0, "prices", "priceIndicators") &&
        BindParameter(statement, 4, SQL_TYPE_DATE, 0, "dates", nullptr) &&
        OnStatement("ODBC_SQLExecute", host::kODBC_SQLExecute, statement);
    if (!ok) return false;
    auto count = Call();
    count->AddLong(statement);
    count->AddLong(0);
    Succeeded("ODBC_SQLRowCount", count->Run(host::kODBC_SQLRowCount), SQL_HANDLE_STMT, statement);
    std::cout << "  " << Rows(count->Long(2)) << " inserted in one execution\n";
    return Drop(statement);
  }

  // Fetches the statement's result in blocks of kBlock rows into arrays bound while empty of
  // rows of their own: every fetch appends a block, of which the first `fetched` rows are real.
  // Returns the rows, each column as printed (NULL for a NULL).
  std::vector<std::vector<std::string>> FetchBlocks(int32_t statement, const std::vector<int32_t>& kinds) {
    // `kinds` gives the array kind of each result column, starting with column 1. Column c + 1 is
    // bound to the variable "column<c+1>" and its indicators to "nulls<c+1>", so the two always
    // share one element number.
    std::vector<std::vector<std::string>> rows;
    const int32_t columns = static_cast<int32_t>(kinds.size());
    for (int32_t c = 0; c < columns; ++c) {
      Variables().Set("column" + std::to_string(c + 1), host::NewArray(host_.Handles(), kinds[c], kBlock));
      Variables().Set("nulls" + std::to_string(c + 1), host::NewArray(host_.Handles(), kindArrayLongint, kBlock));
    }
    // Set before it is bound, so that the driver's row count has a longint variable to go to.
    Variables().Set("fetched", host::LongintValue(0));
    // The row array size has to equal kBlock, because the index of a block's first row is worked
    // out below from kBlock.
    bool ok = SetAttribute(statement, SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", kBlock) &&
              HoldTarget(statement, SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR", "fetched");
    std::vector<std::string> names;
    for (int32_t c = 1; ok && c <= columns; ++c) {
      names.push_back("column" + std::to_string(c));
      // Filled in step with `names`, so that index c in either of them stands for column c + 1.
      nullNames_.push_back("nulls" + std::to_string(c));
      ok = BindColumn(statement, c, names.back().c_str(), nullNames_.back().c_str());
    }
    // Skipped altogether if an attribute or a binding failed; the result is then empty. With the
    // four sample rows it runs three times: 3 rows, 1 row, SQL_NO_DATA.
    while (ok) {
      auto fetch = Call();
      fetch->AddLong(statement);
      const int32_t rc = fetch->Run(host::kODBC_SQLFetch);
      if (rc == SQL_NO_DATA) break;
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        Succeeded("ODBC_SQLFetch", rc, SQL_HANDLE_STMT, statement);
        return {};
      }
      // Written by the driver during the fetch. Only this many rows of the block are real: for the
      // last block of the sample it is 1, and the other two elements must not be read.
      const int32_t fetched = host::LongintOf(Variables().Get("fetched"));
      std::cout << "ODBC_SQLFetch: " << ResultName(rc) << ", " << Rows(fetched) << '\n';
      for (int32_t r = 0; r < fetched; ++r) {
        std::vector<std::string> row;
        for (int32_t c = 0; c < columns; ++c) {
          // Fetched from the store anew for every row, since an earlier copy would still hold the
          // element count from before the block was appended. With a count of 9 and kBlock 3, r =
          // 0 gives index 9 - 3 + 1 + 0 = 7, the first row of the last block.
          const PA_Variable values = Variables().Get(names[c]);
          const PA_Variable nulls = Variables().Get(nullNames_[c]);
          // The block just appended: its first row follows what the array held before.
          const int32_t index = values.u.array.count - kBlock + 1 + r;
          // The indicator is tested before the value, because ODBC reports a NULL only there and
          // the value's own element says nothing about it.
          row.push_back(host::ElementOf<int32_t>(nulls, index) == SQL_NULL_DATA
                            ? "NULL"
                            : Printed(values, kinds[c], index));
        }
        rows.push_back(row);
      }
    }
    // A member outlives the call, so it is emptied here for the next result's names to start at
    // index 0 again.
    nullNames_.clear();
    return rows;
  }

  // Expects a 1-based `index` and the kind the array was created with, since the kind decides how
  // the element's bytes are read. Kinds without a case of their own, text among them, are read as
  // text.
  std::string Printed(const PA_Variable& values, int32_t kind, int32_t index) {
    std::ostringstream out;
    switch (kind) {
      case kindArrayLongint: out << host::ElementOf<int32_t>(values, index); break;
      case kindArrayReal: out << host::ElementOf<double>(values, index); break;
      case kindArrayDate: {
        const auto date = host::ElementOf<host::HostDate>(values, index);
        // setw applies to the next number only and is repeated for the day, while setfill stays in
        // force: 2 January 2025 gives 2025-01-02.
        out << date.year << '-' << std::setw(2) << std::setfill('0') << date.month << '-'
            << std::setw(2) << date.day;
        break;
      }
      default: out << host::TextElementOf(host_, values, index); break;
    }
    return out.str();
  }

  // A row may have fewer cells than there are headings but not more, since `widths` has one entry
  // per heading.
  static void PrintTable(const std::vector<std::string>& headings,
                         const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const std::string& heading : headings) widths.push_back(Width(heading));
    for (const auto& row : rows)
      for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    // Pads by hand because std::setw counts bytes: "Crème brûlée" is 12 characters but 15 bytes
    // and would come out three columns short. The subtraction cannot go below zero, as each width
    // is the maximum over the heading and all the cells of its column.
    auto line = [&](const std::vector<std::string>& cells) {
      std::cout << "  ";
      for (std::size_t c = 0; c < cells.size(); ++c)
        std::cout << (c > 0 ? " | " : "") << cells[c]
                  << std::string(widths[c] - Width(cells[c]), ' ');
      std::cout << '\n';
    };
    line(headings);
    // The rule is printed as an ordinary row of dashes, each exactly as wide as its column, so its
    // separators line up with those of the other rows.
    std::vector<std::string> rule;
    for (std::size_t width : widths) rule.push_back(std::string(width, '-'));
    line(rule);
    for (const auto& row : rows) line(row);
  }

  // Characters, not bytes: the accented letters are two bytes each in UTF-8.
  static std::size_t Width(const std::string& utf8) {
    std::size_t width = 0;
    // Skips continuation bytes, whose top two bits are 10. "é" is C3 A9: C3 counts, A9 does not,
    // so the width is 1.
    for (unsigned char byte : utf8) width += (byte & 0xC0) != 0x80 ? 1 : 0;
    return width;
  }

  // The columns of this result set have a fixed order in ODBC, so the first seven are bound to get
  // as far as COLUMN_SIZE, the seventh; the leading three are fetched but not shown.
  bool ListColumns() {
    const int32_t statement = NewStatement();
    auto columns = Call();
    columns->AddLong(statement);
    columns->AddString("");
    columns->AddString("");
    columns->AddString("sample");
    columns->AddString("");
    if (!Succeeded("ODBC_SQLColumns of sample", columns->Run(host::kODBC_SQLColumns),
                   SQL_HANDLE_STMT, statement))
      return false;
    // COLUMN_NAME, DATA_TYPE, TYPE_NAME and COLUMN_SIZE of the catalog's result set.
    const auto rows = FetchBlocks(statement, {kindArrayText, kindArrayText, kindArrayText,
                                              kindArrayText, kindArrayText, kindArrayText,
                                              kindArrayLongint});
    // The indices are one below ODBC's column numbers: row[3] is COLUMN_NAME, row[5] TYPE_NAME and
    // row[6] COLUMN_SIZE. DATA_TYPE, in row[4], is left out because the type's name already tells
    // it.
    std::vector<std::vector<std::string>> shown;
    for (const auto& row : rows) shown.push_back({row[3], row[5], row[6]});
    PrintTable({"column", "type", "size"}, shown);
    return Drop(statement);
  }

  // Describes the columns before any row is fetched and uses the names it gets as headings. The
  // select list, the loop's limit of 4 and the kinds passed to FetchBlocks must agree in number
  // and order.
  bool Query() {
    const int32_t statement = NewStatement();
    if (!WithText("ODBC_SQLExecDirect", host::kODBC_SQLExecDirect, statement,
                  "SELECT id, name, price, added FROM sample ORDER BY id"))
      return false;
    std::vector<std::string> headings;
    for (int32_t column = 1; column <= 4; ++column) {
      auto describe = Call();
      describe->AddLong(statement);
      describe->AddLong(column);
      describe->AddString("");
      // Room for the four numbers that come back: SQL type in 4, column size in 5, decimal digits
      // in 6 and nullability in 7.
      for (int i = 0; i < 4; ++i) describe->AddLong(0);
      if (!Succeeded("ODBC_SQLDescribeCol " + std::to_string(column),
                     describe->Run(host::kODBC_SQLDescribeCol), SQL_HANDLE_STMT, statement))
        return false;
      // Only SQL_NO_NULLS prints "not nullable"; a driver that answers that it does not know is
      // shown as "nullable".
      std::cout << "  " << describe->String(3) << ": " << SqlTypeName(describe->Long(4)) << ", size "
                << describe->Long(5) << ", " << (describe->Long(7) == SQL_NO_NULLS ? "not " : "")
                << "nullable\n";
      headings.push_back(describe->String(3));
    }
    const auto rows =
        FetchBlocks(statement, {kindArrayLongint, kindArrayText, kindArrayReal, kindArrayDate});
    PrintTable(headings, rows);
    return Drop(statement);
  }

  std::string module_;
  // Members are destroyed in reverse order: the pointer parameters go before the host they were
  // made with, and the host before this configuration. Keep these three in this order.
  host::OdbcSandbox sandbox_;
  host::EmulatedHost host_;
  std::vector<std::unique_ptr<host::PointerParameter>> pointers_;
  std::vector<std::string> nullNames_;
  // 0 until ODBC_SQLAllocConnect has answered; from then on, the ID every later step passes.
  int32_t connection_ = 0;
};

}  // namespace

// Exit codes: 0 if the whole demo succeeded, 1 if a step failed or an exception was thrown, 2 for
// wrong arguments.
int main(int argc, char** argv) {
  std::string dataSource = host::OdbcSandbox::kDataSource;
  // Another module than the build's: an installed copy, say.
  std::string module = ZORVAN_MODULE_PATH;
  // Options come in pairs of name and value, hence the step of 2. A name without a value fails the
  // i + 1 < argc test and ends in the usage text, as an unknown name does; if an option is
  // repeated, the last one wins.
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 < argc && std::strcmp(argv[i], "--data-source") == 0) {
      dataSource = argv[i + 1];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--module") == 0) {
      module = argv[i + 1];
    } else {
      std::cerr << "usage: demo [--data-source NAME] [--module PATH]\n";
      return 2;
    }
  }
  // The demo object lives inside the try block, so its host and sandbox are already destroyed when
  // the message is printed; exceptions from its constructor are caught here too.
  try {
    std::cout << "ZorvanODBC " << ZORVAN_VERSION << " demo: the plug-in in the emulated host\n";
    Demo demo(module);
    return demo.Run(dataSource);
  } catch (const std::exception& e) {
    std::cerr << "demo: " << e.what() << '\n';
    return 1;
  }
}
