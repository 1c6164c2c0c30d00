// Values sent in pieces while a statement executes, through the shipped module against the
// drivers, in interpreted and compiled databases.
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr int32_t kHostFailure = 11007;
constexpr int32_t kDoesNotFit = 11017;

class DataAtExecution : public BindingCommands {
 protected:
  int32_t LenDataAtExec(int32_t length) {
    auto call = Call();
    call->AddLong(length);
    return call->Run(host::kODBC_LenDataAtExec);
  }
  int32_t ParamData(int32_t stmt, void* pointer) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddRaw(pointer);
    return call->Run(host::kODBC_SQLParamData);
  }
  // The length the driver was given by the one SQLPutData traced since the last look.
  std::string PutLength() {
    const auto calls = host::TraceArguments(Trace(), "SQLPutData");
    return calls.size() == 1 && calls[0].size() == 2 ? calls[0][1] : "no single call";
  }
  int32_t PutData(int32_t stmt, void* value, int32_t length) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddRaw(value);
    call->AddLong(length);
    return call->Run(host::kODBC_SQLPutData);
  }
  // The variable name a pointer entry designates now, or "" for a field pointer.
  std::string Designated(void* entry) {
    const PointerBlock pointer = PointerOf(entry);
    const int32_t index = pointer.index;  // a packed record's member, read by value
    EXPECT_EQ(index, -1);
    if (pointer.pointerClass != 1) return "";
    return std::string(reinterpret_cast<const char*>(pointer.u.name + 1), pointer.u.name[0]);
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(DataAtExecution);

TEST_P(DataAtExecution, LengthsAreTheDriversOffsetInLongintArithmetic) {
  const struct {
    int32_t length, result;
  } cases[] = {{0, -100}, {1000, -1100}, {-100, 0}, {INT32_MIN, 2147483548}, {INT32_MAX, 2147483549}};
  for (const auto& c : cases) EXPECT_EQ(LenDataAtExec(c.length), c.result) << c.length;
}

TEST_P(DataAtExecution, AWholeExchangeDesignatesEachBoundSourceAndSendsItsPiecesCut) {
  const std::string text = Plain().ColumnType(SQL_VARCHAR, 20);
  const std::string bytes = Plain().ColumnType(SQL_LONGVARBINARY, 0);
  Plain().Exec("CREATE TABLE t (a " + text + ", b " + bytes + ")");
  Host().Tables().AddField(2, 1, fieldText);
  SetVar("blob", host::BlobValue(Host().Handles(), "xx"));
  SetVar("a length", host::LongintValue(LenDataAtExec(11)));
  SetVar("b length", host::LongintValue(LenDataAtExec(3)));
  SetVar("hello", host::TextValue(Host().Handles(), "hello"));
  SetVar("you", host::TextValue(Host().Handles(), " you!!!"));
  // A string array's first row has no length of its own (SQL_NTS): its terminator gives it.
  SetVar("end", host::StringArray(Host().Handles(), 10, {"", "!?"}));
  SetVar("bytes", host::BlobValue(Host().Handles(), std::string("\x01\x00\x02", 3)));
  SetVar("somewhere", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, PointerToField(2, 1), Ptr("a length"), 11),
            SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_LONGVARBINARY, Ptr("blob"), Ptr("b length"), 3), SQL_SUCCESS);

  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  void* which = Ptr("somewhere");
  EXPECT_EQ(ParamData(stmt, which), SQL_NEED_DATA);
  const PointerBlock field = PointerOf(which);
  const int32_t designated[] = {field.pointerClass, field.u.tableField.table, field.u.tableField.field};
  EXPECT_EQ(designated[0], 0);
  EXPECT_EQ(designated[1], 2);
  EXPECT_EQ(designated[2], 1);
  // The driver stops at the announced total by itself: what it was asked to read shows in the trace.
  Trace();
  EXPECT_EQ(PutData(stmt, Ptr("hello"), 0), SQL_SUCCESS);  // its own length
  EXPECT_EQ(PutLength(), "5");
  EXPECT_EQ(PutData(stmt, Ptr("you"), 4), SQL_SUCCESS);  // the first 4 bytes
  EXPECT_EQ(PutLength(), "4");
  EXPECT_EQ(PutData(stmt, Ptr("end"), 100), SQL_SUCCESS);  // cut to the 2 it has
  EXPECT_EQ(PutLength(), "2");

  EXPECT_EQ(ParamData(stmt, which), SQL_NEED_DATA);
  EXPECT_EQ(Designated(which), "blob");
  EXPECT_EQ(PutData(stmt, Ptr("bytes"), 1000), SQL_SUCCESS);
  EXPECT_EQ(PutLength(), "3");
  // The execution completes: no token, so the pointer keeps what it designated.
  EXPECT_EQ(ParamData(stmt, which), SQL_SUCCESS);
  EXPECT_EQ(Designated(which), "blob");
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), (Rows{{"hello you!?"}}));
  // The bytes as the driver shows the same bytes stored by plain ODBC.
  Plain().Exec("CREATE TABLE r (b " + bytes + ")");
  Plain().ExecWithBytes("INSERT INTO r VALUES (?)", std::string("\x01\x00\x02", 3));
  EXPECT_EQ(Plain().Query("SELECT b FROM t"), Plain().Query("SELECT b FROM r"));
}

TEST_P(DataAtExecution, APieceOfAnotherKindIsReadNoFurtherThanItsOwnBytes) {
  // The driver reads each piece as the parameter's C type (characters here), by the length it is
  // given: a longint's piece holds 4 bytes, whatever length the program asks for.
  Plain().Exec("CREATE TABLE t (a " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  SetVar("text", host::TextValue(Host().Handles(), ""));
  SetVar("total", host::LongintValue(LenDataAtExec(6)));
  SetVar("abcd", host::LongintValue(0x64636261));  // 'a' 'b' 'c' 'd' in its bytes
  SetVar("ef", host::LongintValue(0x6665));        // 'e' 'f', then NULs
  SetVar("which", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, Ptr("text"), Ptr("total"), 20), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_NEED_DATA);
  Trace();
  const struct {
    const char* source;
    int32_t requested;
    const char* sent;
  } pieces[] = {{"abcd", 100000, "4"}, {"ef", SQL_NTS, "2"}};
  for (const auto& piece : pieces) {
    EXPECT_EQ(PutData(stmt, Ptr(piece.source), piece.requested), SQL_SUCCESS) << piece.source;
    EXPECT_EQ(PutLength(), piece.sent) << piece.source;
  }
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), (Rows{{"abcdef"}}));
}

TEST_P(DataAtExecution, AnIndicatorThatIsNoOdbcWordIsRefusedBeforeTheExecution) {
  // A data-at-execution length of a negative total (-98) means nothing to ODBC: the SQLite driver
  // took it for one and read past its own buffer at the next ParamData.
  Plain().Exec("CREATE TABLE t (a " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  SetVar("text", host::TextValue(Host().Handles(), "abc"));
  SetVar("length", host::LongintValue(LenDataAtExec(-2)));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, Ptr("text"), Ptr("length"), 20), SQL_SUCCESS);
  Trace();
  EXPECT_EQ(Execute(stmt), kDoesNotFit);
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLExecute"));
  // The same binding with a length ODBC knows runs.
  SetVar("length", host::LongintValue(SQL_NTS));
  EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), (Rows{{"abc"}}));
}

TEST_P(DataAtExecution, APieceTheHostCannotGiveIsReportedAndNotSent) {
  Plain().Exec("CREATE TABLE t (a " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  Host().Tables().AddField(2, 1, fieldText);
  Host().Tables().SetText(2, 1, "lost");
  Host().Tables().FailReads(2, 1);
  SetVar("length", host::LongintValue(LenDataAtExec(4)));
  SetVar("source", host::TextValue(Host().Handles(), ""));
  SetVar("good", host::TextValue(Host().Handles(), "kept"));
  SetVar("somewhere", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, Ptr("source"), Ptr("length"), 20), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, Ptr("somewhere")), SQL_NEED_DATA);
  Trace();
  EXPECT_EQ(PutData(stmt, PointerToField(2, 1), 0), kHostFailure);
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLPutData"));
  // The exchange goes on with a piece that can be read.
  EXPECT_EQ(PutData(stmt, Ptr("good"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, Ptr("somewhere")), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), (Rows{{"kept"}}));
}

TEST_P(DataAtExecution, CommandsWithoutAWorkableSourceOrStatementMakeNoDriverCall) {
  SetVar("somewhere", host::LongintValue(0));
  SetVar("text", host::TextValue(Host().Handles(), "text"));
  const int32_t stmt = AllocStmt();
  void* which = Ptr("somewhere");
  Trace();
  EXPECT_EQ(ParamData(15999, which), 11003);
  EXPECT_EQ(Designated(which), "somewhere");
  EXPECT_EQ(PutData(stmt, PointerToTable(2), 0), 11011);
  EXPECT_EQ(PutData(stmt, NilPointer(), 0), 11011);
  EXPECT_EQ(host::TraceCalls(Trace()), 0);
  // A nil designation still asks the driver, whose answer (nothing is being executed) stands.
  EXPECT_EQ(ParamData(stmt, NilPointer()), SQL_ERROR);
  EXPECT_TRUE(host::TraceShows(Trace(), "SQLParamData"));
  EXPECT_EQ(ParamData(stmt, which), SQL_ERROR);
  EXPECT_EQ(Designated(which), "somewhere");
}

// A bound column whose marker asks for its value at execution: the driver asks for it in a bulk
// add, and the pointer designates the column's variable.
TEST_P(DataAtExecution, ABulkAddDesignatesTheBoundColumnTheDriverAsksFor) {
  const std::string text = Plain().ColumnType(SQL_VARCHAR, 20);
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY, v " + text + ")");
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v " + text + ")");
  Plain().Exec("INSERT INTO r VALUES (1, 'one')");
  Plain().Exec("INSERT INTO t VALUES (1, 'one')");
  // The reference: the same steps through plain ODBC on r.
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLSetStmtAttr(plain, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  const SQLRETURN concurrency =
      SQLSetStmtAttr(plain, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
  SQLINTEGER id = 0;
  char value[32] = {0};
  SQLLEN idLength = 0;
  SQLLEN valueLength = 0;
  SQLBindCol(plain, 1, SQL_C_SLONG, &id, 0, &idLength);
  SQLBindCol(plain, 2, SQL_C_CHAR, value, sizeof value, &valueLength);
  SQLCHAR select[] = "SELECT id, v FROM r ORDER BY id";
  SQLExecDirect(plain, select, SQL_NTS);
  SQLFetch(plain);
  id = 2;
  idLength = 0;
  valueLength = SQL_DATA_AT_EXEC;
  const SQLRETURN asked = SQLBulkOperations(plain, SQL_ADD);
  SQLPOINTER token = nullptr;
  const SQLRETURN first = asked == SQL_NEED_DATA ? SQLParamData(plain, &token) : SQL_ERROR;
  char two[] = "two";
  if (first == SQL_NEED_DATA) SQLPutData(plain, two, 3);
  const SQLRETURN done = first == SQL_NEED_DATA ? SQLParamData(plain, &token) : SQL_ERROR;
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  if (asked != SQL_NEED_DATA || first != SQL_NEED_DATA)
    GTEST_SKIP() << "the driver asks for no column's value in a bulk add";

  SetVar("id", host::LongintValue(0));
  SetVar("v", host::TextValue(Host().Handles(), ""));
  SetVar("marker", host::LongintValue(0));
  SetVar("two", host::TextValue(Host().Handles(), "two"));
  SetVar("somewhere", host::LongintValue(0));
  void* const which = Ptr("somewhere");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  ASSERT_EQ(SetAttr(stmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK), concurrency);
  ASSERT_EQ(BindCol(stmt, 1, Ptr("id")), SQL_SUCCESS);
  ASSERT_EQ(BindCol(stmt, 2, Ptr("v"), Ptr("marker")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT id, v FROM t ORDER BY id"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  SetVar("id", host::LongintValue(2));
  SetVar("marker", host::LongintValue(SQL_DATA_AT_EXEC));
  EXPECT_EQ(Bulk(stmt, SQL_ADD), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, which), SQL_NEED_DATA);
  EXPECT_EQ(Designated(which), "v");
  EXPECT_EQ(PutData(stmt, Ptr("two"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, which), done);
  EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE id = 2"), Plain().Query("SELECT v FROM r WHERE id = 2"));
  EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE id = 2"), (Rows{{"two"}}));
}

TEST_P(DataAtExecution, AValueShorterThanItsAnnouncedTotalIsNotEndedUntilItIsWholeOrCancelled) {
  // The SQLite driver ends a value it holds fewer bytes of than announced by reading past its own
  // copy of it; the others take it short.
  Plain().Exec("CREATE TABLE t (a " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  SetVar("text", host::TextValue(Host().Handles(), ""));
  SetVar("total", host::LongintValue(LenDataAtExec(7)));
  SetVar("abc", host::TextValue(Host().Handles(), "abc"));
  SetVar("defg", host::TextValue(Host().Handles(), "defg"));
  SetVar("which", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_VARCHAR, Ptr("text"), Ptr("total"), 20), SQL_SUCCESS);
  // Cancelled last: MariaDB Connector/ODBC keeps a cancelled value's pieces for the next execution.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "completed");
    EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
    EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_NEED_DATA);
    EXPECT_EQ(PutData(stmt, Ptr("abc"), 0), SQL_SUCCESS);
    Trace();
    EXPECT_EQ(ParamData(stmt, Ptr("which")), kDoesNotFit);
    EXPECT_FALSE(host::TraceShows(Trace(), "SQLParamData"));
    if (cancel) {
      EXPECT_EQ(OnStatement(host::kODBC_SQLCancel, stmt), SQL_SUCCESS);
      continue;
    }
    EXPECT_EQ(PutData(stmt, Ptr("defg"), 0), SQL_SUCCESS);
    EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_SUCCESS);
  }
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), (Rows{{"abcdefg"}}));
}

TEST_P(DataAtExecution, APieceForAFixedSizeValueIsAValueOfItsType) {
  // The driver reads such a piece by its type's size, whatever length it is given: a real's or a
  // text's bytes would be read as a longint's.
  const std::string integer = Plain().ColumnType(SQL_INTEGER, 0);
  Plain().Exec("CREATE TABLE t (a " + integer + ")");
  // The same exchange through plain ODBC (MariaDB Connector/ODBC refuses it for an integer).
  Plain().Exec("CREATE TABLE r (a " + integer + ")");
  SQLHSTMT plain = SQL_NULL_HSTMT;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain)));
  SQLINTEGER twelve = 12;
  SQLLEN atExecution = SQL_DATA_AT_EXEC;
  SQLPOINTER token = nullptr;
  SQLPrepare(plain, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO r VALUES (?)")), SQL_NTS);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &twelve, 0, &atExecution);
  ASSERT_EQ(SQLExecute(plain), SQL_NEED_DATA);
  ASSERT_EQ(SQLParamData(plain, &token), SQL_NEED_DATA);
  ASSERT_EQ(SQLPutData(plain, &twelve, sizeof twelve), SQL_SUCCESS);
  const SQLRETURN plainEnd = SQLParamData(plain, &token);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  SetVar("number", host::LongintValue(0));
  SetVar("total", host::LongintValue(SQL_DATA_AT_EXEC));
  SetVar("real", host::RealValue(12.0));
  SetVar("digits", host::TextValue(Host().Handles(), "12"));
  SetVar("twelve", host::LongintValue(12));
  SetVar("which", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_INTEGER, Ptr("number"), Ptr("total")), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_NEED_DATA);
  Trace();
  for (const char* source : {"real", "digits"})
    EXPECT_EQ(PutData(stmt, Ptr(source), 0), kDoesNotFit) << source;
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLPutData"));
  EXPECT_EQ(PutData(stmt, Ptr("twelve"), 0), SQL_SUCCESS);
  EXPECT_EQ(PutLength(), "4");  // its own bytes
  EXPECT_EQ(ParamData(stmt, Ptr("which")), plainEnd);
  EXPECT_EQ(Plain().Query("SELECT a FROM t"), Plain().Query("SELECT a FROM r"));
}

TEST_P(DataAtExecution, ACallRefusedOutOfTurnLeavesTheExchangeAsItWas) {
  // A second SQLParamData before any piece of a value is refused by the driver manager, and the
  // driver goes on waiting: the next value is still held to its announced total.
  const std::string columns = " (n " + Plain().ColumnType(SQL_INTEGER, 0) + ", s " +
                              Plain().ColumnType(SQL_VARCHAR, 20) + ")";
  Plain().Exec("CREATE TABLE t" + columns);
  Plain().Exec("CREATE TABLE r" + columns);
  SQLHSTMT plain = SQL_NULL_HSTMT;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain)));
  SQLINTEGER twelve = 12;
  char abc[] = "abc";
  SQLLEN lengths[] = {SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(3)};
  SQLPOINTER token = nullptr;
  SQLPrepare(plain, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO r VALUES (?, ?)")), SQL_NTS);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &twelve, 0, &lengths[0]);
  SQLBindParameter(plain, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, abc, 4, &lengths[1]);
  ASSERT_EQ(SQLExecute(plain), SQL_NEED_DATA);
  ASSERT_EQ(SQLParamData(plain, &token), SQL_NEED_DATA);
  const SQLRETURN plainOutOfTurn = SQLParamData(plain, &token);
  if (plainOutOfTurn != SQL_ERROR) {  // iODBC hands it to the driver, which moves on
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    GTEST_SKIP() << "the driver manager does not refuse a second SQLParamData before any piece";
  }
  ASSERT_EQ(SQLPutData(plain, &twelve, sizeof twelve), SQL_SUCCESS);
  ASSERT_EQ(SQLParamData(plain, &token), SQL_NEED_DATA);
  ASSERT_EQ(SQLPutData(plain, abc, 3), SQL_SUCCESS);
  const SQLRETURN plainEnd = SQLParamData(plain, &token);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  SetVar("number", host::LongintValue(0));
  SetVar("text", host::TextValue(Host().Handles(), ""));
  SetVar("at execution", host::LongintValue(SQL_DATA_AT_EXEC));
  SetVar("total", host::LongintValue(LenDataAtExec(3)));
  SetVar("twelve", host::LongintValue(12));
  SetVar("ab", host::TextValue(Host().Handles(), "ab"));
  SetVar("c", host::TextValue(Host().Handles(), "c"));
  SetVar("which", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_INTEGER, Ptr("number"), Ptr("at execution")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_VARCHAR, Ptr("text"), Ptr("total"), 20), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_NEED_DATA);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), plainOutOfTurn);
  EXPECT_EQ(PutData(stmt, Ptr("twelve"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_NEED_DATA);
  EXPECT_EQ(PutData(stmt, Ptr("ab"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), kDoesNotFit);
  EXPECT_EQ(PutData(stmt, Ptr("c"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), plainEnd);
  EXPECT_EQ(Plain().Query("SELECT n, s FROM t"), Plain().Query("SELECT n, s FROM r"));
}

TEST_P(DataAtExecution, AnExecutionAwaitingDataSaysSoAndCopiesNothingBack) {
  // Nothing has run while the driver awaits data: a copy back that fails (a two-dimensional
  // array's) would hide SQL_NEED_DATA from the program, which could then neither finish nor
  // cancel an exchange it does not know is open.
  Plain().Exec("CREATE TABLE t (a " + Plain().ColumnType(SQL_INTEGER, 0) + ", b " +
               Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  SetVar("grid", host::NewArray2D(Host().Handles(), kindArrayLongint, 1, 1));
  SetVar("text", host::TextValue(Host().Handles(), "kept"));
  SetVar("total", host::LongintValue(LenDataAtExec(3)));
  SetVar("abc", host::TextValue(Host().Handles(), "abc"));
  SetVar("which", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 1, SQL_INTEGER, Ptr("grid")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 1, SQL_VARCHAR, Ptr("text"), Ptr("total"), 20), SQL_SUCCESS);
  EXPECT_EQ(Execute(stmt), SQL_NEED_DATA);
  EXPECT_EQ(host::TextOf(Host().Handles(), Host().Variables().Get("text")), "kept");
  void* which = Ptr("which");
  EXPECT_EQ(ParamData(stmt, which), SQL_NEED_DATA);
  EXPECT_EQ(Designated(which), "text");
  EXPECT_EQ(PutData(stmt, Ptr("abc"), 0), SQL_SUCCESS);
  EXPECT_EQ(ParamData(stmt, Ptr("which")), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT b FROM t"), (Rows{{"abc"}}));
}

}  // namespace
