// Parameter bindings and single values fetched in pieces, through the shipped module against the
// drivers, in interpreted and compiled databases.
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr int32_t kBadID = 11003;
constexpr int32_t kBadParamType = 11015;
constexpr int32_t kTooManyRows = 11018;

class Parameters : public BindingCommands {
 protected:
  // An argument of the one SQLBindParameter traced since the last look, the handle left out.
  std::string BoundArgument(std::size_t index) {
    const auto calls = host::TraceArguments(Trace(), "SQLBindParameter");
    return calls.size() == 1 && index < calls[0].size() ? calls[0][index] : "no single call";
  }
  // What the driver stores for an output-only integer parameter that was an input one on the
  // same prepared statement, through plain ODBC, its buffer zero: the SQLite3 driver sends the
  // buffer, psqlODBC a NULL. (psqlODBC refuses an output-only one on a fresh statement, 42804.)
  std::string OutputOnlyStores() {
    Plain().Exec("CREATE TABLE r (type INTEGER, v INTEGER)");
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    SQLINTEGER type = 1;
    SQLINTEGER zero = 0;
    SQLCHAR insert[] = "INSERT INTO r VALUES (?, ?)";
    SQLPrepare(plain, insert, SQL_NTS);
    SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &type, sizeof type,
                     nullptr);
    SQLBindParameter(plain, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &zero, sizeof zero,
                     nullptr);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(plain)));
    type = 3;
    SQLBindParameter(plain, 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &zero, sizeof zero,
                     nullptr);
    const SQLRETURN rc = SQLExecute(plain);
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR message[256] = {0};
    SQLGetDiagRec(SQL_HANDLE_STMT, plain, 1, state, &native, message, sizeof message, &length);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << state << " " << message;
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    const Rows rows = Plain().Query("SELECT v FROM r WHERE type = 3");
    return rows.size() == 1 ? rows[0][0] : "no single row";
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Parameters);

TEST_P(Parameters, TypesReachTheDriverAsOdbcDirectionsAndFilterWhatMoves) {
  Plain().Exec("CREATE TABLE t (type INTEGER, v INTEGER)");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  SetVar("type", host::LongintValue(0));
  SetVar("ind", host::LongintValue(0));
  EXPECT_EQ(BindParam(stmt, 1, 0, SQL_INTEGER, Ptr("type")), SQL_SUCCESS);
  const std::string outputOnly = OutputOnlyStores();
  const struct {
    int32_t type;
    const char* traced;  // the direction the driver was given (SQLBindParameter's third argument)
    std::string stored;  // 7 sent, or not
    int32_t after;       // the host value after the execution
  } cases[] = {
      {0, "1", "7", 7},
      {1, "2", "7", 7},
      // Never filled from the host: what the driver makes of the buffer's zeros goes, and they
      // come back.
      {2, "4", outputOnly, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SetVar("type", host::LongintValue(c.type));
    SetVar("v", host::LongintValue(7));
    Trace();
    EXPECT_EQ(BindParam(stmt, 2, c.type, SQL_INTEGER, Ptr("v")), SQL_SUCCESS);
    EXPECT_EQ(BoundArgument(1), c.traced);
    EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
    EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE type = " + std::to_string(c.type)),
              Rows{{c.stored}});
    EXPECT_EQ(Long("v"), c.after);
  }
  // ODBC's own number for output is no type here; the earlier binding stays.
  Trace();
  EXPECT_EQ(BindParam(stmt, 2, 4, SQL_INTEGER, Ptr("v")), kBadParamType);
  EXPECT_EQ(host::TraceCalls(Trace()), 0);
}

TEST_P(Parameters, SqlTypeZeroDeclaresTheVariablesOwnCTypeAndVarcharDeclaresCharacters) {
  Plain().Exec("CREATE TABLE t (k INTEGER, v " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  SetVar("n", host::LongintValue(7));
  SetVar("s", host::StringValue("seven"));
  SetVar("k", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("k")), SQL_SUCCESS);
  const struct {
    const char* variable;
    int32_t sqlType;
    const char* traced;  // the C type declared
    const char* stored;
  } cases[] = {
      {"n", 0, "-16", "7"},
      {"s", 0, "1", "seven"},
      {"s", SQL_VARCHAR, "1", "seven"},
      // A longint declared as characters: its length is 0, so no byte of it is read.
      {"n", SQL_VARCHAR, "1", ""},
  };
  int32_t k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + std::to_string(c.sqlType));
    SetVar("k", host::LongintValue(++k));
    Trace();
    EXPECT_EQ(BindParam(stmt, 2, 0, c.sqlType, Ptr(c.variable)), SQL_SUCCESS);
    EXPECT_EQ(BoundArgument(2), c.traced);
    EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
    EXPECT_EQ(Plain().Query("SELECT v FROM t WHERE k = " + std::to_string(k)), Rows{{c.stored}});
  }
}

TEST_P(Parameters, APreparedInsertSendsEachTextWholeWithoutAnIndicator) {
  Plain().Exec("CREATE TABLE t (n INTEGER, v " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  SetVar("n", host::LongintValue(0));
  SetVar("v", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("n")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_VARCHAR, Ptr("v")), SQL_SUCCESS);
  const std::vector<std::string> values = {"fives", "twelve chars", "thr"};
  for (std::size_t i = 0; i < values.size(); ++i) {
    SetVar("n", host::LongintValue(static_cast<int32_t>(i)));
    SetVar("v", host::TextValue(Host().Handles(), values[i]));
    EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
  }
  EXPECT_EQ(Plain().Query("SELECT v, length(v) FROM t ORDER BY n"),
            (Rows{{"fives", "5"}, {"twelve chars", "12"}, {"thr", "3"}}));
}

TEST_P(Parameters, ATextWithAnNtsIndicatorGoesWithTheLengthOfItsOwnCharacters) {
  // A text fills its slot without a terminator: the driver must not look for one, neither past
  // a slot of 16000 characters nor in what a longer text before it left in the slot.
  Plain().Exec("CREATE TABLE t (n INTEGER, v " + Plain().ColumnType(SQL_LONGVARCHAR, 0) + ")");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?, ?)"), SQL_SUCCESS);
  SetVar("n", host::LongintValue(0));
  SetVar("v", host::TextValue(Host().Handles(), ""));
  SetVar("nts", host::LongintValue(SQL_NTS));
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("n")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_LONGVARCHAR, Ptr("v"), Ptr("nts")), SQL_SUCCESS);
  const std::vector<std::string> values = {"abcdefgh", "abc", std::string(16000, 'x')};
  for (std::size_t i = 0; i < values.size(); ++i) {
    SetVar("n", host::LongintValue(static_cast<int32_t>(i)));
    SetVar("v", host::TextValue(Host().Handles(), values[i]));
    EXPECT_EQ(Execute(stmt), SQL_SUCCESS) << i;
  }
  EXPECT_EQ(Plain().Query("SELECT substr(v, 1, 8), length(v) FROM t ORDER BY n"),
            (Rows{{"abcdefgh", "8"}, {"abc", "3"}, {"xxxxxxxx", "16000"}}));
  EXPECT_EQ(Long("nts"), SQL_NTS);
}

TEST_P(Parameters, ArraysInsertManyRowsInOneExecutionWithAStatusPerRow) {
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name " + Plain().ColumnType(SQL_VARCHAR, 40) + ")");
  constexpr int32_t kRows = 100;
  PA_Variable ids = host::NewArray(Host().Handles(), kindArrayLongint, kRows);
  PA_Variable names = host::NewArray(Host().Handles(), kindArrayString, kRows, 40);
  for (int32_t i = 1; i <= kRows; ++i) {
    // Row 50 repeats id 49: the driver refuses that row alone.
    host::PutElement<int32_t>(ids, i, i == 50 ? 49 : i);
    host::PutStringElement(names, i, "name " + std::to_string(i));
  }
  SetVar("ids", ids);
  SetVar("names", names);
  // One 16-bit status per row: the driver writes a whole block of them.
  SetVar("statuses", host::NewArray(Host().Handles(), kindArrayInteger, kRows));
  SetVar("done", host::LongintValue(0));
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("ids")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_VARCHAR, Ptr("names")), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, kRows), SQL_SUCCESS);
  EXPECT_EQ(SetAttrTarget(stmt, SQL_ATTR_PARAM_STATUS_PTR, "statuses"), SQL_SUCCESS);
  EXPECT_EQ(SetAttrTarget(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, "done"), SQL_SUCCESS);

  // The driver's reference answer, for the same rows through plain ODBC.
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY, name " + Plain().ColumnType(SQL_VARCHAR, 40) + ")");
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLINTEGER plainIds[kRows];
  SQLCHAR plainNames[kRows][40];
  SQLUSMALLINT plainStatuses[kRows] = {};
  SQLLEN lengths[kRows];
  for (int32_t i = 0; i < kRows; ++i) {
    plainIds[i] = i == 49 ? 49 : i + 1;
    snprintf(reinterpret_cast<char*>(plainNames[i]), 40, "name %d", i + 1);
    lengths[i] = SQL_NTS;
  }
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
  SQLSetStmtAttr(plain, SQL_ATTR_PARAM_STATUS_PTR, plainStatuses, 0);
  SQLULEN plainDone = 0;
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMS_PROCESSED_PTR, &plainDone, 0);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, plainIds, 0, nullptr);
#ifdef ZORVAN_IODBC
  // As the plug-in binds it there: iODBC drops the buffer length of an input parameter.
  const SQLSMALLINT namesDirection = SQL_PARAM_INPUT_OUTPUT;
#else
  const SQLSMALLINT namesDirection = SQL_PARAM_INPUT;
#endif
  SQLBindParameter(plain, 2, namesDirection, SQL_C_CHAR, SQL_VARCHAR, 39, 0, plainNames, 40, lengths);
  SQLCHAR insert[] = "INSERT INTO r VALUES (?, ?)";
  const SQLRETURN expected = SQLExecDirect(plain, insert, SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?, ?)"), expected);
  // Whatever the driver keeps of the rows before the refused one (all, or none where the array
  // runs as one statement), the reference keeps too.
  EXPECT_EQ(Plain().Query("SELECT * FROM t ORDER BY id"), Plain().Query("SELECT * FROM r ORDER BY id"));
  EXPECT_EQ(Long("done"), static_cast<int32_t>(plainDone));
  // The status array grows by one block of statuses per execution.
  ASSERT_EQ(Count("statuses"), 2 * kRows);
  for (int32_t i = 0; i < kRows; ++i)
    EXPECT_EQ(host::ElementOf<int16_t>(Var("statuses"), kRows + i + 1), plainStatuses[i]) << i;

  // A parameter set larger than the arrays is refused before the driver reads.
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, kRows + 1), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?, ?)"), kTooManyRows);
}

// The implementation parameter descriptor's status array is the statement's parameter status
// array: the driver writes it at every execution, long after the command that set it, so it is
// held as that is and reaches the host as plain ODBC sees it.
TEST_P(Parameters, TheDescriptorsStatusArrayReachesTheHostAfterEachExecution) {
  constexpr int32_t kRows = 3;
  const SQLINTEGER keys[kRows] = {1, 1, 2};  // the second row repeats the first's key
  // The driver's reference answer, for the same rows through plain ODBC and the same field.
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY)");
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLHDESC ipd = SQL_NULL_HDESC;
  SQLGetStmtAttr(plain, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
  SQLINTEGER plainKeys[kRows] = {keys[0], keys[1], keys[2]};
  SQLUSMALLINT plainStatuses[kRows] = {77, 77, 77};
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
  const SQLRETURN taken = SQLSetDescField(ipd, 0, SQL_DESC_ARRAY_STATUS_PTR, plainStatuses, 0);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, plainKeys, 0, nullptr);
  SQLCHAR insert[] = "INSERT INTO r VALUES (?)";
  const SQLRETURN expected = SQLExecDirect(plain, insert, SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  SetVar("ids", host::ArrayOf<int32_t>(Host().Handles(), kindArrayLongint, {0, keys[0], keys[1], keys[2]}));
  SetVar("statuses", host::NewArray(Host().Handles(), kindArrayInteger, 0));
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("ids")), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, kRows), SQL_SUCCESS);
  auto call = Call();
  call->AddLong(stmt);
  call->AddLong(0);
  call->AddLong(SQL_DESC_ARRAY_STATUS_PTR);
  call->AddRaw(PointerTo("statuses"));
  EXPECT_EQ(call->Run(host::kODBC_SQLSetDescField), taken);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?)"), expected);
  EXPECT_EQ(Plain().Query("SELECT id FROM t ORDER BY id"), Plain().Query("SELECT id FROM r ORDER BY id"));
  // A field the driver refused is not held: nothing reaches the array.
  if (!SQL_SUCCEEDED(taken)) {
    EXPECT_EQ(Count("statuses"), 0);
    return;
  }
  ASSERT_GE(Count("statuses"), kRows);
  const int32_t first = Count("statuses") - kRows + 1;  // the block's statuses end the array
  for (int32_t i = 0; i < kRows; ++i)
    EXPECT_EQ(static_cast<uint16_t>(host::ElementOf<int16_t>(Var("statuses"), first + i)), plainStatuses[i])
        << "row " << i + 1;
}

// Lengths beyond a row's 256-byte slot: each row sends its own slot, never the next row's bytes or
// bytes past the buffer. The driver's verdict on such rows, sent through plain ODBC, is the
// reference (PostgreSQL refuses the NULs that pad a slot).
TEST_P(Parameters, AnIndicatorAnnouncingMoreThanARowHoldsSendsThatRowAlone) {
  const std::string type = Plain().ColumnType(SQL_VARCHAR, 1000);
  Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v " + type + ")");
  Plain().Exec("CREATE TABLE r (id INTEGER PRIMARY KEY, v " + type + ")");
  constexpr int kSlot = 256;
  SQLCHAR slots[2][kSlot] = {{'a', 'b'}, {'c', 'd'}};
  SQLINTEGER plainIds[2] = {1, 2};
  SQLLEN lengths[2] = {kSlot, kSlot};
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
  SQLBindParameter(plain, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, plainIds, 0, nullptr);
#ifdef ZORVAN_IODBC
  // iODBC hands an input binding to a driver call without a buffer length, so the driver cannot
  // step to the second slot: bound input-output, as the plug-in binds it there.
  constexpr SQLSMALLINT kSlotsDirection = SQL_PARAM_INPUT_OUTPUT;
#else
  constexpr SQLSMALLINT kSlotsDirection = SQL_PARAM_INPUT;
#endif
  SQLBindParameter(plain, 2, kSlotsDirection, SQL_C_CHAR, SQL_VARCHAR, 1000, 0, slots, kSlot,
                   lengths);
  SQLCHAR insert[] = "INSERT INTO r VALUES (?, ?)";
  const SQLRETURN expected = SQLExecDirect(plain, insert, SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  PA_Variable ids = host::NewArray(Host().Handles(), kindArrayLongint, 2);
  PA_Variable values = host::NewArray(Host().Handles(), kindArrayString, 2, 40);
  PA_Variable announced = host::NewArray(Host().Handles(), kindArrayLongint, 2);
  for (int32_t i = 1; i <= 2; ++i) {
    host::PutElement<int32_t>(ids, i, i);
    host::PutElement<int32_t>(announced, i, 1000);
  }
  host::PutStringElement(values, 1, "ab");
  host::PutStringElement(values, 2, "cd");
  SetVar("ids", ids);
  SetVar("values", values);
  SetVar("announced", announced);
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("ids")), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 2, 0, SQL_VARCHAR, Ptr("values"), Ptr("announced"), 1000), SQL_SUCCESS);
  EXPECT_EQ(SetAttr(stmt, SQL_ATTR_PARAMSET_SIZE, 2), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (?, ?)"), expected);
  EXPECT_EQ(Plain().Query("SELECT v FROM t ORDER BY id"), Plain().Query("SELECT v FROM r ORDER BY id"));
}

TEST_P(Parameters, ABindingTheDriverRefusesLeavesTheEarlierOneInUse) {
  Plain().Exec("CREATE TABLE t (v INTEGER)");
  SetVar("n", host::LongintValue(5));
  SetVar("other", host::NewArray(Host().Handles(), kindArrayOther, 0));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "INSERT INTO t VALUES (?)"), SQL_SUCCESS);
  EXPECT_EQ(BindParam(stmt, 1, 0, 0, Ptr("n")), SQL_SUCCESS);
  // Refused by the driver manager, as the same C type is through plain ODBC.
  Trace();
  const int32_t refused = BindParam(stmt, 1, 0, 0, Ptr("other"));
  const auto asked = host::TraceArguments(Trace(), "SQLBindParameter");
  ASSERT_EQ(asked.size(), 1u);
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  char buffer[16] = {0};
  SQLLEN length = 0;
  const SQLRETURN expected = SQLBindParameter(
      plain, 1, SQL_PARAM_INPUT, static_cast<SQLSMALLINT>(std::stoi(asked[0].at(2))), SQL_INTEGER,
      0, 0, buffer, sizeof buffer, &length);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  EXPECT_FALSE(SQL_SUCCEEDED(expected));
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(Execute(stmt), SQL_SUCCESS);
  EXPECT_EQ(Plain().Query("SELECT v FROM t"), Rows{{"5"}});
}

class GettingData : public BindingCommands {
 protected:
  // Pieces of column 1 of the one row `select` gives, into `variable`: each piece and the length
  // the command reported with it, until the driver has no more.
  struct Piece {
    int32_t result;
    int32_t length;
    std::string value;
    bool operator==(const Piece& o) const {
      return result == o.result && length == o.length && value == o.value;
    }
  };
  template <typename Read>
  std::vector<Piece> Pieces(const std::string& select, const std::string& variable, Read read) {
    const int32_t stmt = AllocStmt();
    EXPECT_EQ(ExecDirect(stmt, select), SQL_SUCCESS);
    EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
    std::vector<Piece> pieces;
    for (int i = 0; i < 10; ++i) {
      int32_t length = 0;
      const int32_t result = GetData(stmt, 1, Ptr(variable), &length);
      pieces.push_back({result, length, SQL_SUCCEEDED(result) ? read() : ""});
      if (!SQL_SUCCEEDED(result)) break;
    }
    EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    return pieces;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(GettingData);

TEST_P(GettingData, ALongTextArrivesInPiecesEachWholeWithTheDriversLengths) {
  const std::string text(600, 'a');
  const std::string marked = std::string(255, 'a') + std::string(255, 'b') + std::string(90, 'c');
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_LONGVARCHAR, 0) + ")");
  Plain().Exec("INSERT INTO t VALUES ('" + marked + "')");
  SetVar("s", host::StringValue(""));
  EXPECT_EQ(Pieces("SELECT v FROM t", "s", [&] { return host::StringOf(Var("s")); }),
            (std::vector<Piece>{{SQL_SUCCESS_WITH_INFO, 600, std::string(255, 'a')},
                                {SQL_SUCCESS_WITH_INFO, 345, std::string(255, 'b')},
                                {SQL_SUCCESS, 90, std::string(90, 'c')},
                                {SQL_NO_DATA, 0, ""}}));

  Plain().Exec("UPDATE t SET v = '" + std::string(15999, 'x') + std::string(4001, 'y') + "'");
  SetVar("text", host::TextValue(Host().Handles(), ""));
  const auto pieces = Pieces("SELECT v FROM t", "text", [&] { return TextVar("text"); });
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], (Piece{SQL_SUCCESS_WITH_INFO, 20000, std::string(15999, 'x')}));
  EXPECT_EQ(pieces[1], (Piece{SQL_SUCCESS, 4001, std::string(4001, 'y')}));
}

TEST_P(GettingData, ANullColumnGivesMinusOneAndBadPointersMakeNoCall) {
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_LONGVARCHAR, 0) + ")");
  Plain().Exec("INSERT INTO t VALUES (NULL)");
  SetVar("n", host::LongintValue(3));
  const int32_t stmt = AllocStmt();
  EXPECT_EQ(ExecDirect(stmt, "SELECT v FROM t"), SQL_SUCCESS);
  EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
  int32_t length = 0;
  Trace();
  EXPECT_EQ(GetData(stmt, 1, NilPointer(), &length), 11011);
  EXPECT_EQ(length, -77);
  EXPECT_EQ(GetData(stmt, 1, Ptr("nobody"), &length), 11010);
  EXPECT_EQ(length, -77);
  EXPECT_EQ(host::TraceCalls(Trace()), 0);
  EXPECT_FALSE(Host().Variables().Has("nobody"));
  EXPECT_EQ(GetData(stmt, 1, Ptr("n"), &length), SQL_SUCCESS);
  EXPECT_EQ(length, SQL_NULL_DATA);
}

// A program reads column after column into variables of one kind: each call leaves its variable
// what the driver gave in that call, never what an earlier call into another variable left.
TEST_P(GettingData, EachCallStoresOnlyWhatTheDriverGaveInIt) {
  const std::string longType = Plain().ColumnType(SQL_LONGVARCHAR, 0);
  Plain().Exec("CREATE TABLE t (v " + longType + ", w " + longType + ")");
  Plain().Exec("INSERT INTO t VALUES ('" + std::string(300, 'q') + "', 'ab')");
  SetVar("t1", host::TextValue(Host().Handles(), ""));
  SetVar("t2", host::TextValue(Host().Handles(), "old"));
  SetVar("s1", host::StringValue(""));
  SetVar("s2", host::StringValue("old"));
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, "SELECT v, w FROM t"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  int32_t length = -77;
  EXPECT_EQ(GetData(stmt, 1, Ptr("t1"), &length), SQL_SUCCESS);
  EXPECT_EQ(TextVar("t1"), std::string(300, 'q'));
  // Read whole: the driver has nothing more and writes nothing.
  EXPECT_EQ(GetData(stmt, 1, Ptr("t2"), &length), SQL_NO_DATA);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(TextVar("t2"), "");
  EXPECT_EQ(GetData(stmt, 2, Ptr("s1"), &length), SQL_SUCCESS);
  EXPECT_EQ(host::StringOf(Var("s1")), "ab");
  EXPECT_EQ(GetData(stmt, 2, Ptr("s2"), &length), SQL_NO_DATA);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(host::StringOf(Var("s2")), "");
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
}

// Column after column of one row, each into the variable its pointer designates: variables of
// one kind share the statement's binding for the kind, which must then reach the new one alone,
// with the value its pointer read and nothing an earlier call left. Each call asks the host for
// the run-time flags, reads the variable and writes it (and makes a text for a text).
TEST_P(GettingData, EachVariableOfEveryKindReceivesItsOwnColumn) {
  using Make = PA_Variable (*)(host::EmulatedHost&);
  using Show = std::string (*)(host::EmulatedHost&, const PA_Variable&);
  const auto longint = [](host::EmulatedHost&, const PA_Variable& v) { return std::to_string(host::LongintOf(v)); };
  const auto real = [](host::EmulatedHost&, const PA_Variable& v) { return std::to_string(host::RealOf(v)); };
  const struct Case {
    const char* label;
    SQLSMALLINT sqlType;
    const char* literal;
    const char* variable;
    bool interprocess;
    int32_t element;  // the pointer's element index; kWholeVariable for the variable
    Make make;        // the variable's value just before its call
    Show show;
    std::string shown;
    std::size_t hostCalls;  // 0: not counted
  } cases[] = {
      {"longint", SQL_INTEGER, "42", "l1", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::LongintValue(-1); }, longint, "42", 3},
      {"interprocess longint of a process variable's name", SQL_INTEGER, "8", "l1", true,
       host::kWholeVariable, [](host::EmulatedHost&) { return host::LongintValue(-1); }, longint, "8", 3},
      {"another longint", SQL_INTEGER, "7", "l2", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::LongintValue(-1); }, longint, "7", 3},
      {"real", SQL_DOUBLE, "2.5", "r", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::RealValue(-1); }, real, std::to_string(2.5), 3},
      {"date", SQL_TYPE_DATE, "'2004-02-29'", "d", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::DateValue(1, 1, 2000); },
       [](host::EmulatedHost&, const PA_Variable& v) {
         const host::HostDate date = host::DateOf(v);
         return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
       },
       "29/2/2004", 3},
      {"time", SQL_TYPE_TIME, "'12:34:56'", "tm", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::TimeValue(1); },
       [](host::EmulatedHost&, const PA_Variable& v) { return std::to_string(host::TimeOf(v)); },
       std::to_string(12 * 3600 + 34 * 60 + 56), 3},
      {"boolean", SQL_INTEGER, "1", "b", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::BooleanValue(false); },
       [](host::EmulatedHost&, const PA_Variable& v) { return std::string(host::BooleanOf(v) ? "true" : "false"); },
       "true", 3},
      {"string", SQL_VARCHAR, "'words'", "s", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::StringValue("an older and longer string"); },
       [](host::EmulatedHost&, const PA_Variable& v) { return host::StringOf(v); }, "words", 4},
      {"text", SQL_VARCHAR, "'more words'", "x", false, host::kWholeVariable,
       [](host::EmulatedHost& h) { return host::TextValue(h.Handles(), "an older and longer text"); },
       [](host::EmulatedHost& h, const PA_Variable& v) { return host::TextOf(h.Handles(), v); },
       "more words", 0},
      {"longint array, through an element", SQL_INTEGER, "9", "a", false, 0,
       [](host::EmulatedHost& h) { return host::NewArray(h.Handles(), kindArrayLongint, 0); },
       [](host::EmulatedHost&, const PA_Variable& v) {
         return std::to_string(v.u.array.count) + ":" + std::to_string(host::ElementOf<int32_t>(v, 1));
       },
       "1:9", 0},
      {"a longint", SQL_INTEGER, "5", "k", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::LongintValue(-1); }, longint, "5", 3},
      {"the same variable, now a real", SQL_DOUBLE, "0.25", "k", false, host::kWholeVariable,
       [](host::EmulatedHost&) { return host::RealValue(-1); }, real, std::to_string(0.25), 3},
  };
  std::string columns;
  std::string values;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    columns += (i == 0 ? "" : ", ") + std::string("c") + std::to_string(i) + " " +
               Plain().ColumnType(c.sqlType, c.sqlType == SQL_VARCHAR ? 20 : 0);
    values += (i == 0 ? "" : ", ") + std::string(c.literal);
  }
  Plain().Exec("CREATE TABLE t (" + columns + ")");
  // Two rows alike: the second reads each column into the variable the first did.
  Plain().Exec("INSERT INTO t VALUES (" + values + ")");
  Plain().Exec("INSERT INTO t VALUES (" + values + ")");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, "SELECT * FROM t"), SQL_SUCCESS);
  for (const char* row : {"first row", "second row"}) {
    ASSERT_EQ(Fetch(stmt), SQL_SUCCESS) << row;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      Host().Variables().Set(c.variable, c.make(Host()), c.interprocess);
      void* pointer = Entry(c.interprocess ? host::InterprocessPointer(c.variable, c.element)
                                           : host::VariablePointer(c.variable, c.element));
      int32_t length = -77;
      EXPECT_EQ(GetData(stmt, static_cast<int32_t>(i + 1), pointer, &length), SQL_SUCCESS)
          << row << ", " << c.label;
      EXPECT_EQ(c.show(Host(), Host().Variables().Get(c.variable, c.interprocess)), c.shown)
          << row << ", " << c.label;
      if (c.hostCalls != 0) {
        EXPECT_EQ(Host().LastCommand().calls, c.hostCalls) << row << ", " << c.label;
      }
    }
  }
  // The variables that had the kinds' bindings before kept what their own calls gave them.
  EXPECT_EQ(Long("l1"), 42);
  EXPECT_EQ(Long("l2"), 7);
  EXPECT_EQ(host::StringOf(Var("s")), "words");
  EXPECT_EQ(TextVar("x"), "more words");
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
}

// A field is no variable: the call's binding is the field's, made for that call.
TEST_P(GettingData, FieldsReceiveTheColumnsValue) {
  Plain().Exec("CREATE TABLE t (n INTEGER, w " + Plain().ColumnType(SQL_VARCHAR, 20) + ")");
  Plain().Exec("INSERT INTO t VALUES (42, 'words')");
  Host().Tables().AddField(2, 1, fieldLongint);
  Host().Tables().AddField(2, 2, fieldText);
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, "SELECT n, w FROM t"), SQL_SUCCESS);
  ASSERT_EQ(Fetch(stmt), SQL_SUCCESS);
  int32_t length = 0;
  EXPECT_EQ(GetData(stmt, 1, PointerToField(2, 1), &length), SQL_SUCCESS);
  EXPECT_EQ(Host().Tables().Value(2, 1).longint, 42);
  EXPECT_EQ(GetData(stmt, 2, PointerToField(2, 2), &length), SQL_SUCCESS);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(Host().Tables().Text(2, 2), "words");
  EXPECT_EQ(FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
}

TEST_P(GettingData, BinaryValuesArriveInPiecesOfTheBlobsSize) {
  Plain().Exec("CREATE TABLE t (v " + Plain().ColumnType(SQL_LONGVARBINARY, 0) + ")");
  Plain().ExecWithBytes("INSERT INTO t VALUES (?)", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
  SetVar("b", host::BlobValue(Host().Handles(), std::string(4, '\xff')));
  const auto pieces = Pieces("SELECT v FROM t", "b", [&] { return host::BlobOf(Host().Handles(), Var("b")); });
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], (Piece{SQL_SUCCESS_WITH_INFO, 10, std::string("\x00\x01\x02\x03", 4)}));
  EXPECT_EQ(pieces[1], (Piece{SQL_SUCCESS_WITH_INFO, 6, std::string("\x04\x05\x06\x07", 4)}));
  EXPECT_EQ(pieces[2].result, SQL_SUCCESS);
  EXPECT_EQ(pieces[2].length, 2);
  EXPECT_EQ(pieces[2].value, std::string("\x08\x09", 2));
}

}  // namespace
