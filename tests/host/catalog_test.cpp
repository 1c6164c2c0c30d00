// Catalog commands through the shipped module, against every driver: each result set, read
// back through column bindings and fetches, must be the one the driver gives plain ODBC for the
// same call, with null pointers where the host passed empty strings.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

using host::TraceCalls;
using Rows = PlainOdbc::Rows;

constexpr int32_t kBadID = 11003;

// One host parameter after the statement ID.
struct Arg {
  enum Kind { kLong, kString, kText } kind;
  int32_t number;
  std::string text;
};
Arg L(int32_t number) { return {Arg::kLong, number, ""}; }
Arg S(const std::string& text) { return {Arg::kString, 0, text}; }
Arg T(const std::string& text) { return {Arg::kText, 0, text}; }

SQLCHAR* Chars(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

struct CatalogCase {
  const char* what;
  int32_t selector;
  std::vector<Arg> args;
  // The same call through plain ODBC; a null pointer stands where the host's string was empty.
  std::function<SQLRETURN(SQLHSTMT)> plain;
};

const std::string kLongName(300, 'n');

std::vector<CatalogCase> Cases() {
  return {
      {"tables, four empty strings", host::kODBC_SQLTables, {S(""), S(""), S(""), S("")},
       [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
      {"tables of a type", host::kODBC_SQLTables, {S(""), S(""), S(""), S("TABLE")},
       [](SQLHSTMT s) {
         return SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0, Chars("TABLE"), SQL_NTS);
       }},
      {"tables by pattern", host::kODBC_SQLTables, {S(""), S(""), S("ch%"), S("")},
       [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, Chars("ch%"), SQL_NTS, nullptr, 0); }},
      {"columns of a table", host::kODBC_SQLColumns, {S(""), S(""), S("child"), S("")},
       [](SQLHSTMT s) {
         return SQLColumns(s, nullptr, 0, nullptr, 0, Chars("child"), SQL_NTS, nullptr, 0);
       }},
      {"one column", host::kODBC_SQLColumns, {S(""), S(""), S("child"), S("note")},
       [](SQLHSTMT s) {
         return SQLColumns(s, nullptr, 0, nullptr, 0, Chars("child"), SQL_NTS, Chars("note"), SQL_NTS);
       }},
      {"primary keys, empty table name", host::kODBC_SQLPrimaryKeys, {S(""), S(""), S("")},
       [](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, Chars(""), SQL_NTS); }},
      {"primary keys of a table", host::kODBC_SQLPrimaryKeys, {S(""), S(""), S("parent")},
       [](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, Chars("parent"), SQL_NTS); }},
      {"foreign keys, only the foreign-key table", host::kODBC_SQLForeignKeys,
       {S(""), S(""), S(""), S(""), S(""), S("child")},
       [](SQLHSTMT s) {
         return SQLForeignKeys(s, nullptr, 0, nullptr, 0, Chars(""), SQL_NTS, nullptr, 0, nullptr, 0,
                               Chars("child"), SQL_NTS);
       }},
      {"statistics", host::kODBC_SQLStatistics, {S(""), S(""), S("child"), L(SQL_INDEX_ALL), L(SQL_QUICK)},
       [](SQLHSTMT s) {
         return SQLStatistics(s, nullptr, 0, nullptr, 0, Chars("child"), SQL_NTS, SQL_INDEX_ALL,
                              SQL_QUICK);
       }},
      {"special columns", host::kODBC_SQLSpecialColumns,
       {L(SQL_BEST_ROWID), S(""), S(""), S("parent"), L(SQL_SCOPE_SESSION), L(SQL_NULLABLE)},
       [](SQLHSTMT s) {
         return SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Chars("parent"), SQL_NTS,
                                  SQL_SCOPE_SESSION, SQL_NULLABLE);
       }},
      {"type info, all types", host::kODBC_SQLGetTypeInfo, {L(SQL_ALL_TYPES)},
       [](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_ALL_TYPES); }},
      {"type info, one type", host::kODBC_SQLGetTypeInfo, {L(SQL_VARCHAR)},
       [](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_VARCHAR); }},
      {"table privileges", host::kODBC_SQLTablePrivileges, {S(""), S(""), S("parent")},
       [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, nullptr, 0, Chars("parent"), SQL_NTS); }},
      {"column privileges, names longer than a string", host::kODBC_SQLColumnPrivileges,
       {T(""), T(""), T(kLongName), T("")},
       [](SQLHSTMT s) {
         return SQLColumnPrivileges(s, nullptr, 0, nullptr, 0, Chars(kLongName), SQL_NTS, nullptr, 0);
       }},
      {"procedures, empty name", host::kODBC_SQLProcedures, {S(""), S(""), S("")},
       [](SQLHSTMT s) { return SQLProcedures(s, nullptr, 0, nullptr, 0, Chars(""), SQL_NTS); }},
      {"procedure columns", host::kODBC_SQLProcedureColumns, {S(""), S(""), S(""), S("")},
       [](SQLHSTMT s) { return SQLProcedureColumns(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
      {"foreign keys between two tables", host::kODBC_SQLForeignKeys,
       {S(""), S(""), S("parent"), S(""), S(""), S("child")},
       [](SQLHSTMT s) {
         return SQLForeignKeys(s, nullptr, 0, nullptr, 0, Chars("parent"), SQL_NTS, nullptr, 0,
                               nullptr, 0, Chars("child"), SQL_NTS);
       }},
  };
}

class CatalogCommands : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Plain().Exec("CREATE TABLE parent (id INTEGER PRIMARY KEY, name " +
                 Plain().ColumnType(SQL_VARCHAR, 40) + " NOT NULL)");
    Plain().Exec(
        "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER, note VARCHAR(20), "
        "FOREIGN KEY (parent_id) REFERENCES parent(id))");
    Plain().Exec("CREATE INDEX child_note ON child(note)");
    Plain().Exec("CREATE UNIQUE INDEX child_parent ON child(parent_id, id)");
    // As long a table name as the server takes, for the long-name case to find: from the
    // driver's answer down, as a driver may answer more than its server takes.
    SQLUSMALLINT longest = 0;
    SQLGetInfo(Plain().Connection(), SQL_MAX_TABLE_NAME_LEN, &longest, 0, nullptr);
    std::size_t length = kLongName.size();
    if (longest != 0) length = std::min<std::size_t>(longest, length);
    const auto create = [&] { return "CREATE TABLE " + kLongName.substr(0, length) + " (x INTEGER)"; };
    while (length > 0 && !Plain().Attempt(create()).empty()) --length;
    ASSERT_GT(length, 0u) << "the server takes no table name";
  }

  std::string CurrentCatalog() {
    SQLCHAR catalog[256] = {0};
    SQLINTEGER length = 0;
    SQLGetConnectAttr(Plain().Connection(), SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog,
                      &length);
    return reinterpret_cast<const char*>(catalog);
  }

  // Tests running beside this one create and drop databases of their own on the same server,
  // which a listing of every catalog may or may not catch: their rows are left out.
  static Rows WithoutOtherTests(Rows rows, const std::string& current) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const std::vector<std::string>& row) {
                                return !row.empty() && row[0] != current &&
                                       row[0].rfind(kTestDatabasePrefix, 0) == 0;
                              }),
               rows.end());
    return rows;
  }

  int32_t RunCatalog(int32_t statementID, const CatalogCase& c) {
    auto call = Call();
    call->AddLong(statementID);
    for (const Arg& arg : c.args) {
      if (arg.kind == Arg::kLong) call->AddLong(arg.number);
      if (arg.kind == Arg::kString) call->AddString(arg.text);
      if (arg.kind == Arg::kText) call->AddText(arg.text);
    }
    return call->Run(c.selector);
  }

  int32_t NumResultCols(int32_t statementID) {
    auto call = Call();
    call->AddLong(statementID);
    call->AddLong(-1);
    call->Run(host::kODBC_SQLNumResultCols);
    return call->Long(2);
  }

  std::string ColumnName(int32_t statementID, int32_t column) {
    auto call = Call();
    call->AddLong(statementID);
    call->AddLong(column);
    call->AddString("");
    for (int i = 0; i < 4; ++i) call->AddLong(-1);
    EXPECT_TRUE(SQL_SUCCEEDED(call->Run(host::kODBC_SQLDescribeCol)));
    return call->String(3);
  }

  // The statement's result set as the program reads it: every column bound to a text variable
  // with a longint indicator, fetched row by row ("NULL" where the indicator says so).
  Rows FetchAll(int32_t statementID) {
    const int32_t columns = NumResultCols(statementID);
    for (int32_t column = 1; column <= columns; ++column) {
      const std::string value = "v" + std::to_string(column);
      const std::string indicator = "i" + std::to_string(column);
      SetVar(value, host::TextValue(Host().Handles(), ""));
      SetVar(indicator, host::LongintValue(0));
      auto bind = Call();
      bind->AddLong(statementID);
      bind->AddLong(column);
      bind->AddRaw(PointerTo(value));
      bind->AddRaw(PointerTo(indicator));
      EXPECT_EQ(bind->Run(host::kODBC_SQLBindCol), SQL_SUCCESS) << "column " << column;
    }
    Rows rows;
    // Bounded, so that a fetch that never ends the result set fails the test instead of hanging.
    for (int fetched = 0; fetched < 10000; ++fetched) {
      if (!SQL_SUCCEEDED(OnStatement(host::kODBC_SQLFetch, statementID))) break;
      std::vector<std::string> row;
      for (int32_t column = 1; column <= columns; ++column) {
        const bool isNull = host::LongintOf(Var("i" + std::to_string(column))) == SQL_NULL_DATA;
        row.push_back(isNull ? "NULL"
                             : host::TextOf(Host().Handles(), Var("v" + std::to_string(column))));
      }
      rows.push_back(row);
    }
    return rows;
  }
};
INSTANTIATE_ON_EVERY_DRIVER(CatalogCommands);

TEST_P(CatalogCommands, ResultSetsAreTheDriversAnswerToTheSameCall) {
  const std::string current = CurrentCatalog();
  for (const CatalogCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    const SQLRETURN verdict = c.plain(plain);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(plain, &columns);
    std::vector<std::string> names;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      SQLCHAR name[256] = {0};
      SQLDescribeCol(plain, column, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr);
      names.emplace_back(reinterpret_cast<char*>(name));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, plain);

    const int32_t stmt = AllocStmt();
    // The driver decides what an empty table name means, refusing it included.
    EXPECT_EQ(RunCatalog(stmt, c), verdict);
    if (SQL_SUCCEEDED(verdict)) {
      ASSERT_EQ(NumResultCols(stmt), columns);
      for (int32_t column = 1; column <= columns; ++column)
        EXPECT_EQ(ColumnName(stmt, column), names[static_cast<std::size_t>(column - 1)]);
      EXPECT_EQ(WithoutOtherTests(FetchAll(stmt), current),
                WithoutOtherTests(Plain().RowsOf(c.plain, c.what), current));
    }
    EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  }
}

TEST_P(CatalogCommands, TheFixtureGivesTheDriverSomethingToList) {
  // Without rows to compare, the comparison above would hold for a command that lists nothing.
  auto listed = [&](const char* what) {
    for (const CatalogCase& c : Cases())
      if (std::string(c.what) == what) return Plain().RowsOf(c.plain, c.what);
    return Rows{};
  };
  auto rows = [&](const char* what) { return listed(what).size(); };
  // The servers list their own tables too (MariaDB every database's): the fixture's are counted.
  const std::string current = CurrentCatalog();
  std::size_t ours = 0;
  for (const auto& row : listed("tables, four empty strings"))
    ours += row.size() > 2 && (row[0] == "NULL" || row[0] == current) &&
            (row[2] == "parent" || row[2] == "child" || row[2].find("nnnn") == 0);
  EXPECT_EQ(ours, 3u);
  EXPECT_EQ(rows("columns of a table"), 3u);
  EXPECT_EQ(rows("one column"), 1u);
  EXPECT_EQ(rows("foreign keys between two tables"), 1u);
  EXPECT_GE(rows("statistics"), 2u);
  EXPECT_GE(rows("type info, one type"), 1u);
  EXPECT_GT(rows("type info, all types"), rows("type info, one type"));
}

// The ODBC function a command calls: ODBC_SQLTables calls SQLTables.
std::string FunctionOf(int32_t selector) {
#define ZORVAN_FUNCTION_OF(number, command) \
  if (selector == (number)) return std::string(#command).substr(5);
  ZORVAN_COMMANDS(ZORVAN_FUNCTION_OF)
#undef ZORVAN_FUNCTION_OF
  return "";
}

// One traced call, whose arguments end as `ends` says (a number or NULL is the whole argument).
void ExpectTracedOnceEndingWith(const std::vector<std::vector<std::string>>& traced,
                                const std::vector<std::string>& ends) {
  ASSERT_EQ(traced.size(), 1u);
  ASSERT_EQ(traced[0].size(), ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::string& shown = traced[0][i];
    const std::string& end = ends[i];
    const bool whole = end.empty() || (end.front() != '[' && end.front() != ']');
    EXPECT_TRUE(whole ? shown == end
                      : shown.size() >= end.size() &&
                            shown.compare(shown.size() - end.size(), end.size(), end) == 0)
        << "argument " << i + 1 << ": " << shown << (whole ? " is not " : " does not end with ")
        << end;
  }
}

TEST_P(CatalogCommands, EmptyNamesReachTheDriverAsNullPointersExceptTheTableNamesThatMustNot) {
  const std::string null = "NULL";
  const std::string empty = "[][0 (SQL_NTS)]";
  // A case of Cases() by its name, and how each argument is traced (host::TraceArguments; the end
  // of what it shows).
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"tables, four empty strings", {null, null, null, null}},
      {"tables of a type", {null, null, null, "[TABLE][5 (SQL_NTS)]"}},
      {"primary keys, empty table name", {null, null, empty}},
      {"foreign keys, only the foreign-key table", {null, null, empty, null, null, "[child][5 (SQL_NTS)]"}},
      {"statistics", {null, null, "[child][5 (SQL_NTS)]", "1", "0"}},
      {"special columns", {"1", null, null, "[parent][6 (SQL_NTS)]", "2", "1"}},
      // The text reaches the driver whole, beyond what a host string holds.
      {"column privileges, names longer than a string", {null, null, "][300 (SQL_NTS)]", null}},
      {"procedures, empty name", {null, null, empty}},
      {"procedure columns", {null, null, null, null}},
  };
  const std::vector<CatalogCase> cases = Cases();
  const int32_t stmt = AllocStmt();
  for (const auto& [name, arguments] : expected) {
    SCOPED_TRACE(name);
    const auto found = std::find_if(cases.begin(), cases.end(),
                                    [&](const CatalogCase& c) { return name == c.what; });
    ASSERT_NE(found, cases.end());
    const CatalogCase& c = *found;
    Trace();
    RunCatalog(stmt, c);
    const auto traced = host::TraceArguments(Trace(), FunctionOf(c.selector));
    ExpectTracedOnceEndingWith(traced, arguments);
    OnStatement(host::kODBC_SQLCloseCursor, stmt);
  }
}

// Every name a program gives reaches the driver as it gave it, in its place: a catalog or schema
// that is not empty restricts the call as much as a table or column name does.
TEST_P(CatalogCommands, NamesThatAreNotEmptyReachTheDriverAsGivenInTheirPlaces) {
  const auto named = [](const std::string& name) {
    return "[" + name + "][" + std::to_string(name.size()) + " (SQL_NTS)]";
  };
  const struct {
    const char* what;
    int32_t selector;
    std::vector<Arg> args;
    std::vector<std::string> traced;  // the end of each argument as traced, numbers whole
  } cases[] = {
      {"tables", host::kODBC_SQLTables, {S("cat"), S("sch"), S("tab"), S("VIEW")},
       {named("cat"), named("sch"), named("tab"), named("VIEW")}},
      {"columns", host::kODBC_SQLColumns, {S("cat"), S("sch"), S("tab"), S("col")},
       {named("cat"), named("sch"), named("tab"), named("col")}},
      {"column privileges", host::kODBC_SQLColumnPrivileges, {T("cat"), T("sch"), T("tab"), T("col")},
       {named("cat"), named("sch"), named("tab"), named("col")}},
      {"table privileges", host::kODBC_SQLTablePrivileges, {S("cat"), S("sch"), S("tab")},
       {named("cat"), named("sch"), named("tab")}},
      {"primary keys", host::kODBC_SQLPrimaryKeys, {S("cat"), S("sch"), S("tab")},
       {named("cat"), named("sch"), named("tab")}},
      {"foreign keys", host::kODBC_SQLForeignKeys,
       {S("pcat"), S("psch"), S("ptab"), S("fcat"), S("fsch"), S("ftab")},
       {named("pcat"), named("psch"), named("ptab"), named("fcat"), named("fsch"), named("ftab")}},
      {"procedures", host::kODBC_SQLProcedures, {S("cat"), S("sch"), S("proc")},
       {named("cat"), named("sch"), named("proc")}},
      {"procedure columns", host::kODBC_SQLProcedureColumns, {S("cat"), S("sch"), S("proc"), S("col")},
       {named("cat"), named("sch"), named("proc"), named("col")}},
      {"statistics", host::kODBC_SQLStatistics,
       {S("cat"), S("sch"), S("tab"), L(SQL_INDEX_UNIQUE), L(SQL_ENSURE)},
       {named("cat"), named("sch"), named("tab"), "0", "1"}},
      {"special columns", host::kODBC_SQLSpecialColumns,
       {L(SQL_ROWVER), S("cat"), S("sch"), S("tab"), L(SQL_SCOPE_TRANSACTION), L(SQL_NO_NULLS)},
       {"2", named("cat"), named("sch"), named("tab"), "1", "0"}},
  };
  const int32_t stmt = AllocStmt();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Trace();
    RunCatalog(stmt, {c.what, c.selector, c.args, nullptr});
    std::string function = FunctionOf(c.selector);
#ifdef ZORVAN_IODBC
    // iODBC's trace shows a call of SQLTablePrivileges under the name SQLTables.
    if (c.selector == host::kODBC_SQLTablePrivileges) function = "SQLTables";
#endif
    ExpectTracedOnceEndingWith(host::TraceArguments(Trace(), function), c.traced);
    OnStatement(host::kODBC_SQLCloseCursor, stmt);
  }
}

}  // namespace
