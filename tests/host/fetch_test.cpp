// Column bindings and the fetch and positioning commands through the shipped module, against the
// drivers, in interpreted and compiled databases.
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "binding_commands.h"
#include "method_registry.h"
#include "odbc_trace.h"

namespace {

using host::TraceCalls;

constexpr int32_t kBadID = 11003;
constexpr int32_t kTooManyRows = 11018;
constexpr int32_t kNumberOutOfRange = 11019;

class Fetching : public BindingCommands {
 protected:
  // t holds ids 1..rows with v = id * 10.
  int32_t Numbers(int32_t rows) {
    Table(rows, "INTEGER", [](int32_t id) { return std::to_string(id * 10); });
    return AllocStmt();
  }
  // The rows-fetched count the driver leaves after its fetch past the end of t's `rows` rows in
  // blocks of `block` (some write 0, some leave the last block's count), asked through plain ODBC.
  int32_t PlainRowsFetchedAtTheEnd(int32_t rows, int32_t block) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    std::vector<SQLINTEGER> ids(static_cast<std::size_t>(block));
    SQLULEN fetched = 12345;
    SQLSetStmtAttr(plain, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(block)), 0);
    SQLSetStmtAttr(plain, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(plain, 1, SQL_C_SLONG, ids.data(), 0, nullptr);
    SQLCHAR select[] = "SELECT id FROM t ORDER BY id";
    SQLExecDirect(plain, select, SQL_NTS);
    for (int32_t i = 0; i < (rows + block - 1) / block; ++i) SQLFetch(plain);
    EXPECT_EQ(SQLFetch(plain), SQL_NO_DATA);
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return static_cast<int32_t>(fetched);
  }
  // The rows a fetch fills after plain ODBC sets `attribute` to `size` on a fresh statement: the
  // larger of the row array size and the ODBC 2 row-set size, as the driver answers them.
  SQLULEN PlainRowSetSizeAfter(SQLINTEGER attribute, SQLULEN size) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    SQLSetStmtAttr(plain, attribute, reinterpret_cast<SQLPOINTER>(size), 0);
    SQLULEN rows = 1;
    for (SQLINTEGER asked : {SQL_ATTR_ROW_ARRAY_SIZE, SQL_ROWSET_SIZE}) {
      SQLULEN value = 1;
      if (SQL_SUCCEEDED(SQLGetStmtAttr(plain, asked, &value, 0, nullptr))) rows = std::max(rows, value);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return rows;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Fetching);

TEST_P(Fetching, ANilPointerOnAnUnboundColumnMakesNoDriverCall) {
  const int32_t stmt = Numbers(1);
  Trace();
  EXPECT_EQ(BindCol(stmt, 1, NilPointer()), SQL_SUCCESS);
  EXPECT_EQ(TraceCalls(Trace()), 0);
}

TEST_P(Fetching, ScalarsTakeEachRowAndNoDataStillRefreshesFromTheBuffers) {
  Plain().Exec("CREATE TABLE t (id INTEGER, name " + Plain().ColumnType(SQL_VARCHAR, 20) +
               ", price " + Plain().ColumnType(SQL_DOUBLE, 0) + ")");
  Plain().Exec("INSERT INTO t VALUES (1, 'one', 1.5), (2, NULL, NULL)");
  SetVar("id", host::LongintValue(0));
  SetVar("name", host::TextValue(Host().Handles(), ""));
  SetVar("price", host::RealValue(0));
  SetVar("null", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  EXPECT_EQ(BindCol(stmt, 2, Ptr("name"), Ptr("null")), SQL_SUCCESS);
  EXPECT_EQ(BindCol(stmt, 3, Ptr("price")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, name, price FROM t ORDER BY id"), SQL_SUCCESS);

  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), 1);
  EXPECT_EQ(TextVar("name"), "one");
  EXPECT_EQ(Long("null"), 3);
  EXPECT_EQ(host::RealOf(Var("price")), 1.5);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), 2);
  EXPECT_EQ(Long("null"), SQL_NULL_DATA);
  EXPECT_EQ(TextVar("name"), "");

  SetVar("id", host::LongintValue(-5));
  SetVar("null", host::LongintValue(-5));
  EXPECT_EQ(Fetch(stmt), SQL_NO_DATA);
  EXPECT_EQ(Long("id"), 2);
  EXPECT_EQ(Long("null"), SQL_NULL_DATA);
}

TEST_P(Fetching, ARebindWritesOnlyTheNewVariableAndAnUnbindReleasesTheColumnInTheDriver) {
  const int32_t stmt = Numbers(3);
  SetVar("n", host::LongintValue(0));
  SetVar("s", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(BindCol(stmt, 2, Ptr("n")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), 10);

  EXPECT_EQ(BindCol(stmt, 2, Ptr("s")), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), 10);
  EXPECT_EQ(TextVar("s"), "20");

  Trace();
  EXPECT_EQ(BindCol(stmt, 2, NilPointer()), SQL_SUCCESS);
  const std::string trace = Trace();
  EXPECT_EQ(TraceCalls(trace), 1);
  // Column 2 bound to no buffer (and no indicator): ODBC's unbinding.
  EXPECT_EQ(host::TraceArguments(trace, "SQLBindCol"),
            (std::vector<std::vector<std::string>>{{"2", "1", "NULL", "0", "NULL"}}));
  // The released buffers are the driver's no longer: a fetch writing into them would show under
  // the sanitizers.
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(TextVar("s"), "20");
}

TEST_P(Fetching, ABindingTheDriverRefusesLeavesTheEarlierOneBoundAndRefreshed) {
  const int32_t stmt = Numbers(2);
  SetVar("n", host::LongintValue(0));
  SetVar("other", host::NewArray(Host().Handles(), kindArrayOther, 0));
  EXPECT_EQ(BindCol(stmt, 2, Ptr("n")), SQL_SUCCESS);
  // A kind without a C type: the driver manager refuses the binding, as it refuses the same C
  // type through plain ODBC.
  Trace();
  const int32_t refused = BindCol(stmt, 2, Ptr("other"));
  const auto asked = host::TraceArguments(Trace(), "SQLBindCol");
  ASSERT_EQ(asked.size(), 1u);
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  char buffer[16];
  const SQLRETURN expected = SQLBindCol(plain, 2, static_cast<SQLSMALLINT>(std::stoi(asked[0].at(1))),
                                        buffer, sizeof buffer, nullptr);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_FALSE(SQL_SUCCEEDED(expected));
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Long("n"), 10);
  EXPECT_EQ(Count("other"), 0);
  // Refused on a column bound to nothing: nothing stays bound, a nil unbinds nothing.
  EXPECT_EQ(BindCol(stmt, 1, Ptr("other")), SQL_ERROR);
  Trace();
  EXPECT_EQ(BindCol(stmt, 1, NilPointer()), SQL_SUCCESS);
  EXPECT_EQ(TraceCalls(Trace()), 0);
}

TEST_P(Fetching, ArraysGrowByEachFetchAndFillWholeBlocks) {
  const int32_t stmt = Numbers(25);
  SetVar("one", host::NewArray(Host().Handles(), kindArrayLongint, 0));
  EXPECT_EQ(BindCol(stmt, 2, Ptr("one")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(Count("one"), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(LongAt("one", i), i * 10);

  // Blocks of 10 into 10-element arrays: the last block is partial (5 rows).
  const int32_t block = AllocStmt();
  SetVar("ids", host::NewArray(Host().Handles(), kindArrayLongint, 10));
  SetVar("vs", host::NewArray(Host().Handles(), kindArrayText, 10));
  SetVar("rows", host::LongintValue(0));
  EXPECT_EQ(BindCol(block, 1, Ptr("ids")), SQL_SUCCESS);
  EXPECT_EQ(BindCol(block, 2, Ptr("vs")), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(block, SQL_ATTR_ROW_ARRAY_SIZE, 10), SQL_SUCCESS);
  EXPECT_EQ(SetAttrTarget(block, SQL_ATTR_ROWS_FETCHED_PTR, "rows"), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(block, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(FetchScroll(block, SQL_FETCH_NEXT), SQL_SUCCESS);
  EXPECT_EQ(Long("rows"), 10);
  ASSERT_EQ(Count("ids"), 20);
  for (int32_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(LongAt("ids", 10 + i), i);
    EXPECT_EQ(host::TextElementOf(Host(), Var("vs"), 10 + i), std::to_string(i * 10));
  }
  EXPECT_EQ(Fetch(block), SQL_SUCCESS);
  EXPECT_EQ(Fetch(block), SQL_SUCCESS);
  EXPECT_EQ(Long("rows"), 5);
  SetVar("rows", host::LongintValue(-1));
  EXPECT_EQ(Fetch(block), SQL_NO_DATA);
  // The attribute target is refreshed all the same, with what the driver wrote at the end.
  EXPECT_EQ(Long("rows"), PlainRowsFetchedAtTheEnd(25, 10));
  ASSERT_EQ(Count("ids"), 50);
  for (int32_t i = 21; i <= 25; ++i) EXPECT_EQ(LongAt("ids", 10 + i), i);
}

TEST_P(Fetching, ARowArraySizeBeyondABoundArrayIsRefusedBeforeTheDriverWrites) {
  const int32_t stmt = Numbers(30);
  SetVar("small", host::NewArray(Host().Handles(), kindArrayLongint, 5));
  SetVar("big", host::NewArray(Host().Handles(), kindArrayLongint, 20));
  EXPECT_EQ(BindCol(stmt, 1, Ptr("big")), SQL_SUCCESS);
  EXPECT_EQ(BindCol(stmt, 2, Ptr("small")), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, 5), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Count("small"), 10);
  // Raised after binding: every command that lets the driver touch the rows refuses.
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, 6), SQL_SUCCESS);
  Trace();
  EXPECT_EQ(Fetch(stmt), kTooManyRows);
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_NEXT), kTooManyRows);
  EXPECT_EQ(SetPos(stmt, 0, SQL_REFRESH), kTooManyRows);
  EXPECT_EQ(Bulk(stmt, SQL_ADD), kTooManyRows);
  const std::string trace = Trace();
  EXPECT_FALSE(host::TraceShows(trace, "SQLFetch"));
  EXPECT_FALSE(host::TraceShows(trace, "SQLSetPos"));
  EXPECT_FALSE(host::TraceShows(trace, "SQLBulkOperations"));
  EXPECT_EQ(Count("small"), 10);
  // Unbinding the small array lets the block fetch go ahead.
  EXPECT_EQ(BindCol(stmt, 2, NilPointer()), SQL_SUCCESS);
  // Every fetch appends the binding's 20 rows: the first left 20 + 20 elements.
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(Count("big"), 60);
  EXPECT_EQ(LongAt("big", 41), 6);
  EXPECT_EQ(LongAt("big", 46), 11);
}

// The plug-in asks the row-set size of the driver afresh only after a command that may have changed
// it. Each way a program changes it between two fetches of one row into a variable: the next fetch
// is refused when the driver would write two rows (11018), and the one after the size is back at
// one brings the next row. A driver that ignores a size is asked the same through plain ODBC.
TEST_P(Fetching, ARowSetSizeChangedBetweenTwoFetchesIsSeenByTheNext) {
  Numbers(4);
  // A failing command whose error handler, once armed, sets the row array size: the handler's
  // command runs inside the failing one.
  int32_t handlerStmt = 0;
  int32_t handlerSize = 0;
  Host().Methods().Add("OnError", [&](const std::vector<PA_Variable>&) {
    if (handlerSize != 0) SetAttr(handlerStmt, SQL_ATTR_ROW_ARRAY_SIZE, handlerSize);
    handlerSize = 0;
    return host::UndefinedValue();
  });
  auto handler = Call();
  handler->AddString("OnError");
  handler->Run(host::kODBC_SetErrorHandler);
  const auto byHandlerInside = [&](std::function<int32_t(int32_t stmt)> failing, int32_t failure) {
    return [&, failing, failure](int32_t stmt, int32_t size) {
      handlerStmt = stmt;
      handlerSize = size;
      EXPECT_EQ(failing(stmt), failure);
      EXPECT_EQ(handlerSize, 0);  // it ran
    };
  };
  SetVar("piece", host::LongintValue(0));
  int32_t length = 0;
  const struct {
    const char* label;
    SQLINTEGER attribute;  // the one plain ODBC sets to see what the driver makes of it
    std::function<void(int32_t stmt, int32_t size)> set;  // 1 again through the attribute
  } changes[] = {
      {"row array size", SQL_ATTR_ROW_ARRAY_SIZE,
       [&](int32_t stmt, int32_t size) { SetAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, size); }},
      {"ODBC 2 row-set size", SQL_ROWSET_SIZE,
       [&](int32_t stmt, int32_t size) { SetAttr(stmt, SQL_ROWSET_SIZE, size); }},
      {"row array size set by the handler of a refused fetch", SQL_ATTR_ROW_ARRAY_SIZE,
       byHandlerInside([&](int32_t stmt) { return FetchScroll(stmt, 12345); }, SQL_ERROR)},
      {"row array size set by the handler of a refused column read", SQL_ATTR_ROW_ARRAY_SIZE,
       byHandlerInside([&](int32_t stmt) { return GetData(stmt, 40000, Ptr("piece"), &length); },
                       kNumberOutOfRange)},
      {"row array size set by the handler of a refused positioned operation",
       SQL_ATTR_ROW_ARRAY_SIZE,
       byHandlerInside([&](int32_t stmt) { return SetPos(stmt, 1, 12345); }, SQL_ERROR)},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.label);
    SetVar("n", host::LongintValue(0));
    const int32_t stmt = AllocStmt();
    ASSERT_EQ(BindCol(stmt, 2, Ptr("n")), SQL_SUCCESS);
    ASSERT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
    ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
    ASSERT_EQ(Long("n"), 10);
    change.set(stmt, 2);
    const bool twoRows = PlainRowSetSizeAfter(change.attribute, 2) > 1;
    EXPECT_EQ(Fetch(stmt), twoRows ? kTooManyRows : SQL_SUCCESS);
    EXPECT_EQ(Long("n"), twoRows ? 10 : 20);
    EXPECT_EQ(SetAttr(stmt, change.attribute, 1), SQL_SUCCESS);
    EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(Long("n"), twoRows ? 20 : 30);
    EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  }
}

TEST_P(Fetching, ColumnsBoundToFieldsAndIndicatorArraysSeeNulls) {
  Plain().Exec("CREATE TABLE t (id INTEGER, name " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  Plain().Exec("INSERT INTO t VALUES (7, 'seven'), (8, NULL)");
  Host().Tables().AddField(2, 1, fieldLongint);
  Host().Tables().AddField(2, 2, fieldText);
  SetVar("names", host::NewArray(Host().Handles(), kindArrayText, 0));
  SetVar("nulls", host::NewArray(Host().Handles(), kindArrayLongint, 0));
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(BindCol(stmt, 1, PointerToField(2, 1)), SQL_SUCCESS);
  EXPECT_EQ(BindCol(stmt, 2, PointerToField(2, 2)), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, name FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Host().Tables().Value(2, 1).longint, 7);
  EXPECT_EQ(Host().Tables().Text(2, 2), "seven");

  EXPECT_EQ(BindCol(stmt, 2, Ptr("names"), Ptr("nulls")), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Host().Tables().Value(2, 1).longint, 8);
  ASSERT_EQ(Count("nulls"), 1);
  EXPECT_EQ(LongAt("nulls", 1), SQL_NULL_DATA);
  EXPECT_EQ(host::TextElementOf(Host(), Var("names"), 1), "");
}

TEST_P(Fetching, StringsCutToTheHostsOwnSizesAreNotReportedAsSuccess) {
  // The driver's 256-byte slot holds 200 characters whole: only the host's sizes cut them, a
  // field's 81-character area and a string array's elements of 81 bytes (80 characters).
  const std::string longer(200, 'x');
  Table(2, Plain().ColumnType(SQL_VARCHAR, 200),
        [&](int32_t id) { return id == 1 ? "'" + longer + "'" : std::string("'short'"); });
  Host().Tables().AddField(2, 1, fieldString, 80);
  SetVar("strings", host::StringArray(Host().Handles(), 81, {""}));
  const int32_t stmt = AllocStmt();
  for (void* target : {PointerToField(2, 1), Ptr("strings")}) {
    EXPECT_EQ(BindCol(stmt, 1, target), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(stmt, "SELECT v FROM t ORDER BY id"), SQL_SUCCESS);
    EXPECT_EQ(Fetch(stmt), 11017);
    EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);  // what fits is no failure
    EXPECT_EQ(OnStatement(host::kODBC_SQLCloseCursor, stmt), SQL_SUCCESS);
  }
  EXPECT_EQ(Host().Tables().String(2, 1), "short");
  ASSERT_EQ(Count("strings"), 2);
  EXPECT_EQ(host::StringElementOf(Var("strings"), 1), longer.substr(0, 80));
  EXPECT_EQ(host::StringElementOf(Var("strings"), 2), "short");
}

TEST_P(Fetching, AnIndicatorArrayTheHostDoesNotLetGrowFailsTheFetch) {
  const int32_t stmt = Numbers(2);
  // 16-bit values beside 32-bit markers: the host lets the values' block grow to 4 bytes (one
  // element after element 0), not the markers' to 8.
  SetVar("values", host::NewArray(Host().Handles(), kindArrayInteger, 0));
  SetVar("nulls", host::NewArray(Host().Handles(), kindArrayLongint, 0));
  EXPECT_EQ(BindCol(stmt, 2, Ptr("values"), Ptr("nulls")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  Host().Handles().RefuseSizesAbove(4);
  Host().ClearAlerts();
  EXPECT_EQ(Fetch(stmt), 11007);
  Host().Handles().RefuseSizesAbove(-1);
  EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"memory allocation failure"});
  // Neither array grew: no value is left without its marker.
  EXPECT_EQ(Count("nulls"), 0);
  EXPECT_EQ(Count("values"), 0);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(Count("nulls"), 1);
  EXPECT_EQ(Count("values"), 1);
}

TEST_P(Fetching, AFetchWhoseValuesCannotReachTheHostIsNotReportedAsSuccess) {
  const int32_t stmt = Numbers(2);
  // The driver takes a picture array's binding, but no value reaches such an array.
  SetVar("pictures", host::NewArray(Host().Handles(), kindArrayPicture, 0));
  EXPECT_EQ(BindCol(stmt, 2, Ptr("pictures")), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), 11007);
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_NEXT), 11007);
  EXPECT_EQ(Fetch(stmt), 11007);  // SQL_NO_DATA, and the refresh still fails
  EXPECT_EQ(Count("pictures"), 0);
}

// The drivers differ here (the servers take another concurrency; psqlODBC's refresh of row 1
// after an update brings row 2 back, MariaDB's writes no buffer): the same steps through plain
// ODBC are the reference.
class PositionedUpdates : public Fetching {
 protected:
  // The driver's own answers through plain ODBC for the same steps on a table like Numbers(3):
  // the concurrency asked for, then row 1's id and v after updating v to 99 and refreshing.
  struct Answers {
    SQLRETURN concurrency;
    SQLINTEGER id, v;
  };
  Answers PlainUpdateThenRefresh() {
    Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY, v INTEGER)");
    Plain().Exec("INSERT INTO r VALUES (1, 10), (2, 20), (3, 30)");
    Answers answers{};
    SQLINTEGER values[2] = {0, 0};
    SQLHSTMT plain = PlainOnFirstRow("r", values, answers.concurrency);
    values[1] = 99;
    EXPECT_EQ(SQLSetPos(plain, 1, SQL_UPDATE, SQL_LOCK_NO_CHANGE), SQL_SUCCESS);
    EXPECT_EQ(SQLSetPos(plain, 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE), SQL_SUCCESS);
    answers.id = values[0];
    answers.v = values[1];
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return answers;
  }
  // The plug-in's statement as the plain one: a static cursor asked for SQL_CONCUR_LOCK (answered
  // as plain ODBC was), columns id and v of t bound to the variables "id" and "v", executed.
  void OpenForUpdates(int32_t stmt, SQLRETURN concurrency) {
    EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
    EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK), concurrency);
    EXPECT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
    EXPECT_EQ(BindCol(stmt, 2, Ptr("v")), SQL_SUCCESS);
    EXPECT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  }
  // Whether the driver adds a row with SQLSetPos(SQL_ADD), the ODBC 2 way, through plain ODBC.
  bool PlainSetPosAdds() {
    Plain().Exec("CREATE TABLE a (id INTEGER PRIMARY KEY, v INTEGER)");
    Plain().Exec("INSERT INTO a VALUES (1, 10)");
    SQLINTEGER values[2] = {0, 0};
    SQLRETURN concurrency = SQL_SUCCESS;
    SQLHSTMT plain = PlainOnFirstRow("a", values, concurrency);
    values[0] = 2;
    const bool adds = SQL_SUCCEEDED(SQLSetPos(plain, 1, SQL_ADD, SQL_LOCK_NO_CHANGE)) &&
                      Plain().Query("SELECT v FROM a WHERE id = 2").size() == 1;
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return adds;
  }

 private:
  // A plain statement with a static cursor on `table (id, v)`, asked for SQL_CONCUR_LOCK (the
  // driver's answer goes to `concurrency`), both columns bound to `values`, on its first row.
  // The caller frees it; `values` must outlive it.
  SQLHSTMT PlainOnFirstRow(const std::string& table, SQLINTEGER (&values)[2],
                           SQLRETURN& concurrency) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    SQLSetStmtAttr(plain, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    concurrency = SQLSetStmtAttr(plain, SQL_ATTR_CONCURRENCY,
                                 reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
    SQLBindCol(plain, 1, SQL_C_SLONG, &values[0], 0, &lengths_[0]);
    SQLBindCol(plain, 2, SQL_C_SLONG, &values[1], 0, &lengths_[1]);
    std::string select = "SELECT id, v FROM " + table + " ORDER BY id";
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(select.data()), SQL_NTS)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(plain)));
    return plain;
  }
  SQLLEN lengths_[2] = {0, 0};
};
INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(PositionedUpdates);

TEST_P(PositionedUpdates, SendTheHostValuesAndRefreshesBringTheRowBack) {
  const Answers plain = PlainUpdateThenRefresh();
  const int32_t stmt = Numbers(3);
  SetVar("id", host::LongintValue(0));
  SetVar("v", host::LongintValue(0));
  OpenForUpdates(stmt, plain.concurrency);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);

  SetVar("v", host::LongintValue(99));
  EXPECT_EQ(SetPos(stmt, 1, SQL_UPDATE), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE id = 1"),
            (std::vector<std::vector<std::string>>{{"99"}}));
  // What the driver's refresh leaves in the buffers reaches both variables.
  SetVar("id", host::LongintValue(0));
  SetVar("v", host::LongintValue(0));
  EXPECT_EQ(SetPos(stmt, 1, SQL_REFRESH), SQL_SUCCESS);
  EXPECT_EQ(Long("id"), plain.id);
  EXPECT_EQ(Long("v"), plain.v);
  // A plain positioning moves no value.
  SetVar("v", host::LongintValue(-1));
  EXPECT_EQ(SetPos(stmt, 1, SQL_POSITION), SQL_SUCCESS);
  EXPECT_EQ(Long("v"), -1);

  // A bulk add sends the host values as a new row; the driver's refusal of another operation
  // is the program's to see.
  SetVar("id", host::LongintValue(7));
  SetVar("v", host::LongintValue(70));
  EXPECT_EQ(Bulk(stmt, SQL_ADD), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE id = 7"),
            (std::vector<std::vector<std::string>>{{"70"}}));
  EXPECT_EQ(Bulk(stmt, SQL_UPDATE_BY_BOOKMARK), SQL_ERROR);
  EXPECT_EQ(Long("v"), 70);
}

TEST_P(PositionedUpdates, ColumnsWithoutAnIndicatorGoWithTheLengthsOfTheHostsPresentValues) {
  const Answers plain = PlainUpdateThenRefresh();
  const bool setPosAdds = PlainSetPosAdds();
  Table(2, Plain().ColumnType(SQL_VARCHAR, 20),
        [](int32_t id) { return std::string(id == 1 ? "'one'" : "NULL"); });
  const int32_t stmt = AllocStmt();
  SetVar("id", host::LongintValue(0));
  SetVar("v", host::TextValue(Host().Handles(), ""));
  SetVar("marker", host::LongintValue(0));
  OpenForUpdates(stmt, plain.concurrency);
  const auto stored = [&](int32_t id) {
    return Plain().Query("SELECT v FROM t WHERE id = " + std::to_string(id));
  };
  // Longer than the fetched value, then after a NULL: neither the fetched length nor the NULL
  // marker is what the program sends.
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  SetVar("v", host::TextValue(Host().Handles(), "ONE-TWO-THREE"));
  EXPECT_EQ(SetPos(stmt, 1, SQL_UPDATE), SQL_SUCCESS);
  EXPECT_EQ(stored(1), (std::vector<std::vector<std::string>>{{"ONE-TWO-THREE"}}));
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  SetVar("v", host::TextValue(Host().Handles(), "two"));
  EXPECT_EQ(SetPos(stmt, 1, SQL_UPDATE), SQL_SUCCESS);
  EXPECT_EQ(stored(2), (std::vector<std::vector<std::string>>{{"two"}}));
  SetVar("id", host::LongintValue(7));
  SetVar("v", host::TextValue(Host().Handles(), "seventy-seven"));
  EXPECT_EQ(Bulk(stmt, SQL_ADD), SQL_SUCCESS);
  EXPECT_EQ(stored(7), (std::vector<std::vector<std::string>>{{"seventy-seven"}}));
  if (setPosAdds) {
    SetVar("id", host::LongintValue(8));
    SetVar("v", host::TextValue(Host().Handles(), "eighty-eight"));
    EXPECT_EQ(SetPos(stmt, 1, SQL_ADD), SQL_SUCCESS);
    EXPECT_EQ(stored(8), (std::vector<std::vector<std::string>>{{"eighty-eight"}}));
  }
  // With an indicator variable, its entries stand: here a NULL.
  EXPECT_EQ(BindCol(stmt, 2, Ptr("v"), Ptr("marker")), SQL_SUCCESS);
  SetVar("id", host::LongintValue(9));
  SetVar("marker", host::LongintValue(SQL_NULL_DATA));
  EXPECT_EQ(Bulk(stmt, SQL_ADD), SQL_SUCCESS);
  EXPECT_EQ(stored(9), (std::vector<std::vector<std::string>>{{"NULL"}}));
}

TEST_P(PositionedUpdates, AValueThatCannotBeSentStopsTheUpdateOrAddBeforeTheDriver) {
  const SQLRETURN concurrency = PlainUpdateThenRefresh().concurrency;
  Table(2, "TIME", [](int32_t) { return std::string("'10:00:00'"); });
  const auto stored = [&] { return Plain().Query("SELECT id, v FROM t ORDER BY id"); };
  const auto before = stored();
  const int32_t stmt = AllocStmt();
  SetVar("id", host::LongintValue(0));
  SetVar("v", host::TimeValue(0));
  OpenForUpdates(stmt, concurrency);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(host::TimeOf(Var("v")), 10 * 3600);
  // A time of day past midnight has no ODBC time: the driver would write a wrong one.
  SetVar("v", host::TimeValue(25 * 3600));
  const struct {
    const char* label;
    int32_t selector;
    int32_t operation;
    const char* function;
  } cases[] = {
      {"positioned update", host::kODBC_SQLSetPos, SQL_UPDATE, "SQLSetPos"},
      {"positioned add", host::kODBC_SQLSetPos, SQL_ADD, "SQLSetPos"},
      {"bulk add", host::kODBC_SQLBulkOperations, SQL_ADD, "SQLBulkOperations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetVar("id", host::LongintValue(7));
    Trace();
    const int32_t result = c.selector == host::kODBC_SQLSetPos ? SetPos(stmt, 1, c.operation)
                                                               : Bulk(stmt, c.operation);
    EXPECT_EQ(result, 11017);
    EXPECT_FALSE(host::TraceShows(Trace(), c.function));
    EXPECT_EQ(stored(), before);
  }
}

}  // namespace
