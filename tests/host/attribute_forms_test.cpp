// Attributes by their forms, through the shipped module: layouts and addresses the binding cannot
// give are refused before the driver sees them, every call that uses rows first fits the row set
// to what is bound and held, and the targets the driver only reads go to it before each call.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cmath>
#include <limits>
#include <string>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

constexpr int32_t kUndeclaredVariable = 11010;
constexpr int32_t kBadPointer = 11011;
constexpr int32_t kValueDoesNotFit = 11017;
constexpr int32_t kTooManyRows = 11018;
constexpr int32_t kNumberOutOfRange = 11019;
constexpr int32_t kUnsupportedAttribute = 11020;

class AttributeForms : public BindingCommands {
 protected:
  std::string Blob(const std::string& name) { return host::BlobOf(Host().Handles(), Var(name)); }
  void SetUp() override {
    BindingCommands::SetUp();
    Table(12, "VARCHAR(20)", [](int32_t id) { return "'v" + std::to_string(id) + "'"; });
  }
  // What the driver answers for a statement attribute it was given `value` for, on a statement
  // of its own: the value, or 0 when it refused it.
  SQLULEN PlainTakes(SQLINTEGER attribute, SQLULEN value) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &stmt);
    SQLULEN got = 0;
    if (SQL_SUCCEEDED(SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0)))
      SQLGetStmtAttr(stmt, attribute, &got, 0, nullptr);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return got;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(AttributeForms);

TEST_P(AttributeForms, LayoutsAndAddressesTheBindingCannotGiveAreRefused) {
  const struct {
    const char* label;
    int32_t attribute;
    int32_t value;
  } cases[] = {
      {"row-wise bind type", SQL_ATTR_ROW_BIND_TYPE, 1000},
      {"row-wise bind type of a longint row", SQL_ATTR_ROW_BIND_TYPE, 64},
      {"row bind offset", SQL_ATTR_ROW_BIND_OFFSET_PTR, 4096},
      {"row-wise parameters", SQL_ATTR_PARAM_BIND_TYPE, 64},
      {"parameter bind offset", SQL_ATTR_PARAM_BIND_OFFSET_PTR, 4096},
      {"application parameter descriptor", SQL_ATTR_APP_PARAM_DESC, 1},
      {"application row descriptor", SQL_ATTR_APP_ROW_DESC, 1},
      {"implementation row descriptor", SQL_ATTR_IMP_ROW_DESC, 1},
      {"an attribute the plug-in does not know", 12345, 1},
  };
  const int32_t stmt = AllocStmt();
  SetVar("offset", host::LongintValue(-1));
  SetVar("v", host::NewArray(Host().Handles(), kindArrayString, 10, 20));
  ASSERT_EQ(BindCol(stmt, 2, Ptr("v")), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, 10), SQL_SUCCESS);
  for (const auto& c : cases) {
    EXPECT_EQ(SetAttr(stmt, c.attribute, c.value), kUnsupportedAttribute) << c.label;
    // Nothing reached the driver: the rows still land column by column.
    SetVar("v", host::NewArray(Host().Handles(), kindArrayString, 10, 20));
    ASSERT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS) << c.label;
    ASSERT_EQ(Fetch(stmt), SQL_SUCCESS) << c.label;
    ASSERT_EQ(Count("v"), 20) << c.label;
    EXPECT_EQ(host::StringElementOf(Var("v"), 12), "v2") << c.label;
    EXPECT_EQ(host::StringElementOf(Var("v"), 20), "v10") << c.label;
    OnStatement(host::kODBC_SQLCloseCursor, stmt);
  }
  // The column-wise layouts are the binding's own, and the addresses can be read.
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN), SQL_SUCCESS);
  auto call = Call();
  call->AddLong(stmt);
  call->AddLong(SQL_ATTR_ROW_BIND_OFFSET_PTR);
  call->AddRaw(PointerTo("offset"));
  EXPECT_EQ(call->Run(host::kODBC_SQLGetStmtAttr), SQL_SUCCESS);
  EXPECT_EQ(Long("offset"), 0);
}

TEST_P(AttributeForms, AnAttributeThePluginDoesNotKnowIsNotAskedOfTheDriver) {
  // The plug-in cannot know how wide the driver's answer would be.
  const int32_t stmt = AllocStmt();
  SetVar("answer", host::LongintValue(-5));
  Trace();
  auto call = Call();
  call->AddLong(stmt);
  call->AddLong(12345);
  call->AddRaw(PointerTo("answer"));
  EXPECT_EQ(call->Run(host::kODBC_SQLGetStmtAttr), kUnsupportedAttribute);
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLGetStmtAttr"));
  EXPECT_EQ(Long("answer"), -5);
}

TEST_P(AttributeForms, ARowSetSizeRaisedAfterTheExecutionIsFittedBeforeTheFetch) {
  if (PlainTakes(SQL_ROWSET_SIZE, 10) != 10) GTEST_SKIP() << "the driver keeps no row-set size";
  const int32_t stmt = AllocStmt();
  SetVar("status", host::LongintValue(-1));
  SetVar("ids", host::NewArray(Host().Handles(), kindArrayLongint, 10));
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_ROW_STATUS_PTR, "status"), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 1, Ptr("ids")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ROWSET_SIZE, 10), SQL_SUCCESS);
  // The status target grew to the row set: the driver's words landed in a buffer that holds them.
  const int32_t rc = Fetch(stmt);
  EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
  EXPECT_EQ(LongAt("ids", 11), 1);
  EXPECT_GE(Long("status"), 0);

  // A column bound for one row cannot take ten.
  const int32_t single = AllocStmt();
  SetVar("id", host::LongintValue(-1));
  ASSERT_EQ(BindCol(single, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(single, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(single, SQL_ROWSET_SIZE, 10), SQL_SUCCESS);
  EXPECT_EQ(Fetch(single), kTooManyRows);
  EXPECT_EQ(FetchScroll(single, SQL_FETCH_NEXT), kTooManyRows);
  EXPECT_EQ(Long("id"), -1);
}

TEST_P(AttributeForms, AnOperationTheDriverCannotHoldAsAWordIsRefused) {
  const int32_t stmt = AllocStmt();
  const struct {
    const char* label;
    PA_Variable value;
  } cases[] = {
      {"1e300", host::RealValue(1e300)},
      {"a fraction", host::RealValue(1.5)},
      {"NaN", host::RealValue(std::numeric_limits<double>::quiet_NaN())},
      {"a negative longint", host::LongintValue(-1)},
      {"beyond a word", host::LongintValue(65536)},
  };
  for (const auto& c : cases) {
    SetVar("operation", c.value);
    EXPECT_EQ(SetAttrTarget(stmt, SQL_ATTR_ROW_OPERATION_PTR, "operation"), kNumberOutOfRange)
        << c.label;
  }
  SetVar("operation", host::RealValue(SQL_ROW_PROCEED));
  // Whether the driver takes an operation array at all is its own affair.
  if (SetAttrTarget(stmt, SQL_ATTR_ROW_OPERATION_PTR, "operation") != SQL_SUCCESS) return;
  // A value the host sets later is checked before the call that reads it.
  SetVar("operation", host::RealValue(1e300));
  EXPECT_EQ(ExecDirect(stmt, "SELECT id FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), kNumberOutOfRange);
}

TEST_P(AttributeForms, TheFetchBookmarkIsSentBeforeEachBookmarkFetchAndNeverCopiedBack) {
  // The reference: the row the driver gives for bookmarks 3 and 1 on a statement of its own.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLSetStmtAttr(plain, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  SQLSetStmtAttr(plain, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_VARIABLE), 0);
  SQLINTEGER bookmark = 0;
  SQLINTEGER id = 0;
  std::string sql = "SELECT id FROM t ORDER BY id";
  SQLBindCol(plain, 1, SQL_C_SLONG, &id, 0, nullptr);
  SQLSetStmtAttr(plain, SQL_ATTR_FETCH_BOOKMARK_PTR, &bookmark, 0);
  SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  bookmark = 3;
  const SQLRETURN third = SQLFetchScroll(plain, SQL_FETCH_BOOKMARK, 0);
  const SQLINTEGER forThree = id;
  bookmark = 1;
  const SQLRETURN first = SQLFetchScroll(plain, SQL_FETCH_BOOKMARK, 0);
  const SQLINTEGER forOne = id;
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  if (third != SQL_SUCCESS || first != SQL_SUCCESS || forThree == forOne)
    GTEST_SKIP() << "the driver fetches no rows by bookmark";

  const int32_t stmt = AllocStmt();
  SetVar("target", host::LongintValue(0));
  SetVar("id", host::LongintValue(-1));
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_FETCH_BOOKMARK_PTR, "target"), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, sql), SQL_SUCCESS);
  SetVar("target", host::LongintValue(3));
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_BOOKMARK), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), forThree);
  SetVar("target", host::LongintValue(1));
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_BOOKMARK), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), forOne);
  EXPECT_EQ(Long("target"), 1);
  SetVar("target", host::LongintValue(12345));
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_NEXT), SQL_SUCCESS);
  EXPECT_EQ(Long("target"), 12345);
}

TEST_P(AttributeForms, BookmarkOperationsActOnTheProgramsBookmarksNotTheLastFetchs) {
  SQLUINTEGER bulk = 0;
  SQLGetInfo(Plain().Connection(), SQL_STATIC_CURSOR_ATTRIBUTES1, &bulk, 0, nullptr);
  const SQLUINTEGER needed = SQL_CA1_BULK_DELETE_BY_BOOKMARK | SQL_CA1_BULK_FETCH_BY_BOOKMARK;
  if ((bulk & needed) != needed) GTEST_SKIP() << "the driver has no bookmark bulk operations";
  const int32_t stmt = AllocStmt();
  // Variable bookmarks are bytes: a BLOB with room for the driver's.
  SetVar("mark", host::BlobValue(Host().Handles(), std::string(64, '\0')));
  SetVar("id", host::LongintValue(-1));
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  // The driver may take another concurrency that lets rows change (01S02).
  ASSERT_TRUE(SQL_SUCCEEDED(SetAttr(stmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_ROWVER)));
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 0, Ptr("mark")), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  const std::string first = Blob("mark");
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  const std::string second = Blob("mark");
  ASSERT_NE(first, second);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(Long("id"), 3);
  // The row of the second bookmark, whatever the last fetch left in the buffer.
  SetVar("mark", host::BlobValue(Host().Handles(), second));
  EXPECT_EQ(Bulk(stmt, SQL_FETCH_BY_BOOKMARK), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), 2);
  EXPECT_EQ(Blob("mark"), second);
  SetVar("mark", host::BlobValue(Host().Handles(), first));
  EXPECT_EQ(Bulk(stmt, SQL_DELETE_BY_BOOKMARK), SQL_SUCCESS);
  EXPECT_EQ(Blob("mark"), first);
  OnStatement(host::kODBC_SQLCloseCursor, stmt);
  const int32_t check = AllocStmt();
  SetVar("left", host::LongintValue(-1));
  ASSERT_EQ(BindCol(check, 1, Ptr("left")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(check, "SELECT MIN(id) FROM t"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(check), SQL_SUCCESS);
  EXPECT_EQ(Long("left"), 2);
}

TEST_P(AttributeForms, AnUpdateByBookmarkSendsTheHostsValuesOfEveryColumn) {
  SQLUINTEGER bulk = 0;
  SQLGetInfo(Plain().Connection(), SQL_STATIC_CURSOR_ATTRIBUTES1, &bulk, 0, nullptr);
  if ((bulk & SQL_CA1_BULK_UPDATE_BY_BOOKMARK) == 0)
    GTEST_SKIP() << "the driver has no update by bookmark";
  const int32_t stmt = AllocStmt();
  SetVar("mark", host::BlobValue(Host().Handles(), std::string(64, '\0')));
  SetVar("id", host::LongintValue(-1));
  SetVar("v", host::StringValue(""));
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SetAttr(stmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_ROWVER)));
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE), SQL_SUCCESS);
  for (const auto& [column, name] : {std::pair{0, "mark"}, {1, "id"}, {2, "v"}})
    ASSERT_EQ(BindCol(stmt, column, Ptr(name)), SQL_SUCCESS) << name;
  ASSERT_EQ(ExecDirect(stmt, "SELECT id, v FROM t WHERE id <= 3 ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  const std::string first = Blob("mark");
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(Long("id"), 3);
  // The buffers hold row 3; the program names row 1 and gives it new values.
  SetVar("mark", host::BlobValue(Host().Handles(), first));
  SetVar("id", host::LongintValue(1));
  SetVar("v", host::StringValue("changed"));
  EXPECT_EQ(Bulk(stmt, SQL_UPDATE_BY_BOOKMARK), SQL_SUCCESS);
  OnStatement(host::kODBC_SQLCloseCursor, stmt);
  EXPECT_EQ(Plain().Query("SELECT id, v FROM t WHERE id <= 3 ORDER BY id"),
            (PlainOdbc::Rows{{"1", "changed"}, {"2", "v2"}, {"3", "v3"}}));
}

// A number attribute's value must be a number and a name's characters: the other form is refused
// before the driver sees it, which keeps what it had.
TEST_P(AttributeForms, AValueOfTheOtherFormIsRefusedAndTheDriverKeepsItsOwn) {
  const int32_t stmt = AllocStmt();
  const struct {
    const char* label;
    int32_t set, get, id, attribute;
    PA_Variable value;
    PA_Variable answer;  // what the getter reads the attribute into
  } cases[] = {
      {"row array size from a string", host::kODBC_SQLSetStmtAttr, host::kODBC_SQLGetStmtAttr, stmt,
       SQL_ATTR_ROW_ARRAY_SIZE, host::StringValue("10"), host::LongintValue(0)},
      {"row array size from a text", host::kODBC_SQLSetStmtAttr, host::kODBC_SQLGetStmtAttr, stmt,
       SQL_ATTR_ROW_ARRAY_SIZE, host::TextValue(Host().Handles(), "10"), host::LongintValue(0)},
      {"autocommit from a string", host::kODBC_SQLSetConnectAttr, host::kODBC_SQLGetConnectAttr,
       Conn(), SQL_ATTR_AUTOCOMMIT, host::StringValue("0"), host::LongintValue(0)},
      {"current catalog from a longint", host::kODBC_SQLSetConnectAttr,
       host::kODBC_SQLGetConnectAttr, Conn(), SQL_ATTR_CURRENT_CATALOG, host::LongintValue(5),
       host::StringValue("")},
  };
  const auto run = [&](int32_t selector, int32_t id, int32_t attribute, const char* name) {
    auto call = Call();
    call->AddLong(id);
    call->AddLong(attribute);
    call->AddRaw(Ptr(name));
    return call->Run(selector);
  };
  const auto shown = [&](const PA_Variable& answer) {
    return host::KindOf(answer) == kindString ? host::StringOf(answer)
                                              : std::to_string(host::LongintOf(answer));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetVar("answer", c.answer);
    const int32_t before = run(c.get, c.id, c.attribute, "answer");
    const std::string held = shown(Var("answer"));
    SetVar("value", c.value);
    Trace();
    EXPECT_EQ(run(c.set, c.id, c.attribute, "value"), kValueDoesNotFit);
    EXPECT_FALSE(host::TraceShows(Trace(), c.set == host::kODBC_SQLSetStmtAttr ? "SQLSetStmtAttr"
                                                                                 : "SQLSetConnectAttr"));
    SetVar("answer", c.answer);
    EXPECT_EQ(run(c.get, c.id, c.attribute, "answer"), before);
    EXPECT_EQ(shown(Var("answer")), held);
  }
}

// A target attribute given a pointer that names no variable is refused; the target held before
// goes on receiving the driver's counts.
TEST_P(AttributeForms, ATargetThatNamesNoVariableIsRefusedAndTheHeldOneStays) {
  const int32_t stmt = AllocStmt();
  SetVar("fetched", host::LongintValue(-1));
  SetVar("id", host::LongintValue(-1));
  ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_ROWS_FETCHED_PTR, "fetched"), SQL_SUCCESS);
  const struct {
    const char* label;
    void* pointer;
    int32_t refused;
  } pointers[] = {
      {"nil", NilPointer(), kBadPointer},
      {"undeclared variable", PointerTo("nowhere"), kUndeclaredVariable},
      {"table", PointerToTable(2), kBadPointer},
  };
  for (const auto& p : pointers) {
    for (int32_t attribute : {SQL_ATTR_ROWS_FETCHED_PTR, SQL_ATTR_FETCH_BOOKMARK_PTR}) {
      auto call = Call();
      call->AddLong(stmt);
      call->AddLong(attribute);
      call->AddRaw(p.pointer);
      EXPECT_EQ(call->Run(host::kODBC_SQLSetStmtAttr), p.refused) << p.label << ", attribute " << attribute;
    }
  }
  ASSERT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), 1);
  EXPECT_EQ(Long("fetched"), 1);
}

}  // namespace
