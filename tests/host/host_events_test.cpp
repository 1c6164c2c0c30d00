// What the program or the host does to a binding's values between commands: a bound array
// re-typed, memory the host refuses (to grow an array, copy a field's text, make a fetched value's
// block), a field read the host fails. The command that meets it fails, and neither the host's
// value nor the database takes anything half-done.
#include <sqlext.h>

#include <functional>
#include <string>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

constexpr int32_t kMemoryFailure = 11007;

class HostEvents : public BindingCommands {};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(HostEvents);

TEST_P(HostEvents, AFetchIntoAnArrayRetypedOrNotLetGrowFailsAndLeavesTheVariable) {
  Plain().Exec("CREATE TABLE t (n INTEGER, d " + Plain().ColumnType(SQL_TYPE_DATE, 0) + ")");
  Plain().Exec("INSERT INTO t VALUES (1, '2024-02-29')");
  auto& handles = Host().Handles();
  const struct {
    const char* label;
    const char* column;
    std::function<PA_Variable()> array;
  } kinds[] = {
      {"real array", "n", [&] { return host::NewArray(handles, kindArrayReal, 0); }},
      {"integer array", "n", [&] { return host::NewArray(handles, kindArrayInteger, 0); }},
      {"longint array", "n", [&] { return host::NewArray(handles, kindArrayLongint, 0); }},
      {"boolean array", "n", [&] { return host::NewArray(handles, kindArrayBoolean, 0); }},
      {"date array", "d", [&] { return host::NewArray(handles, kindArrayDate, 0); }},
      {"text array", "n", [&] { return host::NewArray(handles, kindArrayText, 0); }},
      {"string array", "n", [&] { return host::NewArray(handles, kindArrayString, 0, 20); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const int32_t stmt = AllocStmt();
    SetVar("rows", kind.array());
    ASSERT_EQ(BindCol(stmt, 1, Ptr("rows")), SQL_SUCCESS);
    ASSERT_EQ(ExecDirect(stmt, std::string("SELECT ") + kind.column + " FROM t"), SQL_SUCCESS);

    // Re-typed by the program after the binding: the fetched row has nowhere to go.
    SetVar("rows", host::LongintValue(77));
    EXPECT_EQ(Fetch(stmt), kMemoryFailure);
    EXPECT_EQ(host::KindOf(Var("rows")), kindLongint);
    EXPECT_EQ(Long("rows"), 77);

    // An array again, which the host does not let grow by the row.
    SetVar("rows", kind.array());
    const int32_t arrayKind = host::KindOf(Var("rows"));
    ASSERT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(ExecDirect(stmt, std::string("SELECT ") + kind.column + " FROM t"), SQL_SUCCESS);
    Host().RefuseMemoryRequest(1, host::EmulatedHost::Refuse::kOnward);
    EXPECT_EQ(Fetch(stmt), kMemoryFailure);
    Host().RefuseMemoryRequest(0);
    EXPECT_EQ(host::KindOf(Var("rows")), arrayKind);
    EXPECT_EQ(Count("rows"), 0);
    EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  }
}

TEST_P(HostEvents, ATextFieldTheHostCannotCopyIsNotSentAsAnEmptyText) {
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  Host().Tables().AddField(2, 1, fieldText);
  Host().Tables().SetText(2, 1, "words");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  ASSERT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, PointerToField(2, 1), nullptr, 20), SQL_SUCCESS);
  Host().RefuseMemoryRequest(1, host::EmulatedHost::Refuse::kOnward);
  EXPECT_EQ(Execute(stmt), kMemoryFailure);
  Host().RefuseMemoryRequest(0);
  EXPECT_EQ(Plain().Query("SELECT v FROM t"), PlainOdbc::Rows{});
  EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT v FROM t"), PlainOdbc::Rows{{"words"}});
}

// What a failed read of a field leaves in the call is not the field's value: no kind sends it.
TEST_P(HostEvents, AFieldTheHostFailsToReadIsNotSent) {
  auto& tables = Host().Tables();
  const struct {
    const char* label;
    int32_t kind;
    SQLSMALLINT sqlType;
    int32_t size;
    std::function<void(int16_t)> set;
  } fields[] = {
      {"string", fieldString, SQL_VARCHAR, 20, [&](int16_t f) { tables.SetString(2, f, "s"); }},
      {"text", fieldText, SQL_VARCHAR, 20, [&](int16_t f) { tables.SetText(2, f, "t"); }},
      {"real", fieldReal, SQL_DOUBLE, 15, [&](int16_t f) { tables.Value(2, f).real = 2.5; }},
      {"integer", fieldInteger, SQL_INTEGER, 10, [&](int16_t f) { tables.Value(2, f).integer = 7; }},
      {"longint", fieldLongint, SQL_INTEGER, 10, [&](int16_t f) { tables.Value(2, f).longint = 7; }},
      {"boolean", fieldBoolean, SQL_BIT, 1, [&](int16_t f) { tables.Value(2, f).integer = 1; }},
      {"date", fieldDate, SQL_TYPE_DATE, 10,
       [&](int16_t f) {
         tables.Value(2, f).day = 29;
         tables.Value(2, f).month = 2;
         tables.Value(2, f).year = 2024;
       }},
      {"time", fieldTime, SQL_TYPE_TIME, 8, [&](int16_t f) { tables.Value(2, f).longint = 3600; }},
      {"BLOB", fieldBlob, SQL_LONGVARBINARY, 1,
       [&](int16_t f) { tables.SetHandle(2, f, Host().Handles().NewFrom("b")); }},
  };
  int16_t field = 0;
  for (const auto& c : fields) {
    SCOPED_TRACE(c.label);
    ++field;
    tables.AddField(2, field, c.kind);
    c.set(field);
    Plain().Exec("DROP TABLE IF EXISTS t");
    Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(c.sqlType, c.sqlType == SQL_VARCHAR ? c.size : 0) + ")");
    const int32_t stmt = AllocStmt();
    ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
    ASSERT_EQ(BindParam(stmt, 1, 0, c.sqlType, PointerToField(2, field), nullptr, c.size), SQL_SUCCESS);
    tables.FailReads(2, field);
    Trace();
    EXPECT_EQ(Execute(stmt), kMemoryFailure);
    EXPECT_FALSE(host::TraceShows(Trace(), "SQLExecute"));
    tables.FailReads(2, field, 0);
    EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
    EXPECT_EQ(Plain().Query("SELECT COUNT(*) FROM t"), PlainOdbc::Rows{{"1"}});
    EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  }
}

// A fetched value the host cannot make a block for leaves the field its old one, and says so.
TEST_P(HostEvents, AFieldWhoseNewValueTheHostCannotMakeKeepsItsOldOne) {
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_VARCHAR, 20) + ", b " +
               Plain().ColumnType(SQL_LONGVARBINARY, 0) + ")");
  Plain().ExecWithBytes("INSERT INTO t VALUES ('new', ?)", "\x01\x02");
  auto& tables = Host().Tables();
  const std::string picture = std::string("old") + std::string(6, '\0');  // with its trailer
  const struct {
    const char* label;
    int32_t kind;
    const char* column;
    std::string old;  // the field's bytes
  } fields[] = {
      {"text", fieldText, "v", "old"},
      {"BLOB", fieldBlob, "b", "old"},
      {"picture", fieldPicture, "b", picture},
  };
  int16_t field = 0;
  for (const auto& c : fields) {
    SCOPED_TRACE(c.label);
    ++field;
    tables.AddField(2, field, c.kind);
    tables.SetHandle(2, field, Host().Handles().NewFrom(c.old));
    const int32_t stmt = AllocStmt();
    ASSERT_EQ(BindCol(stmt, 1, PointerToField(2, field)), SQL_SUCCESS);
    ASSERT_EQ(ExecDirect(stmt, std::string("SELECT ") + c.column + " FROM t"), SQL_SUCCESS);
    Host().RefuseMemoryRequest(1, host::EmulatedHost::Refuse::kOnward);
    EXPECT_EQ(Fetch(stmt), kMemoryFailure);
    Host().RefuseMemoryRequest(0);
    EXPECT_EQ(Host().Handles().Bytes(tables.Value(2, field).handle), c.old);
    EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  }
}

}  // namespace
