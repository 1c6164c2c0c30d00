// Connection attributes, driver information and supported functions through the shipped module,
// against every driver; the driver's own answers through plain ODBC are the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "arrays.h"
#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

constexpr int32_t kBadID = 11003;

int32_t CountOf(const PA_Variable& array) { return array.u.array.count; }

class ConnectionInfo : public StatementTest {
 protected:
  // A command whose parameters are longints and, last, a pointer to variable `name`.
  int32_t RunWith(int32_t selector, std::initializer_list<int32_t> longs, const std::string& name) {
    auto call = Call();
    for (int32_t value : longs) call->AddLong(value);
    call->AddRaw(PointerTo(name));
    return call->Run(selector);
  }
  std::string PlainInfoString(SQLUSMALLINT info) {
    char buffer[4096] = {0};
    SQLSMALLINT length = 0;
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLGetInfo(Plain().Connection(), info, buffer, sizeof buffer, &length)));
    return buffer;
  }
  // What the driver answers a request for `info` into a buffer of `size` bytes.
  SQLRETURN PlainInfoResult(SQLUSMALLINT info, SQLSMALLINT size) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    SQLSMALLINT length = 0;
    return SQLGetInfo(Plain().Connection(), info, buffer.data(), size, &length);
  }
  SQLUINTEGER PlainInfoNumber(SQLUSMALLINT info) {
    SQLUINTEGER value = 0;  // wide enough for a 16-bit answer too, zero-filled
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfo(Plain().Connection(), info, &value, 0, nullptr)));
    return value;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(ConnectionInfo);

TEST_P(ConnectionInfo, InformationLandsInTheKindOfVariableThatAsksForIt) {
  const std::string name = PlainInfoString(SQL_DBMS_NAME);
  const std::string version = PlainInfoString(SQL_DBMS_VER);
  ASSERT_FALSE(name.empty());
  SetVar("s", host::StringValue(""));
  EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), SQL_DBMS_NAME}, "s"), SQL_SUCCESS);
  EXPECT_EQ(host::StringOf(Var("s")), name);
  SetVar("t", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), SQL_DBMS_VER}, "t"), SQL_SUCCESS);
  EXPECT_EQ(host::TextOf(Host().Handles(), Var("t")), version);

  // 16-bit and 32-bit answers, into each numeric kind.
  for (int32_t info : {SQL_MAX_CONCURRENT_ACTIVITIES, SQL_TXN_CAPABLE, SQL_GETDATA_EXTENSIONS,
                            SQL_MAX_COLUMN_NAME_LEN}) {
    const SQLUINTEGER expected = PlainInfoNumber(static_cast<SQLUSMALLINT>(info));
    SetVar("n", host::LongintValue(-77));
    SetVar("r", host::RealValue(-77));
    SetVar("b", host::BooleanValue(expected == 0));
    EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), info}, "n"), SQL_SUCCESS);
    EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), info}, "r"), SQL_SUCCESS);
    EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), info}, "b"), SQL_SUCCESS);
    EXPECT_EQ(host::LongintOf(Var("n")), static_cast<int32_t>(expected)) << info;
    EXPECT_EQ(host::RealOf(Var("r")), static_cast<double>(expected)) << info;
    EXPECT_EQ(host::BooleanOf(Var("b")), expected != 0) << info;
  }
}

TEST_P(ConnectionInfo, AnAnswerLongerThanTheStringIsCut) {
  // The keyword list is the longest answer a driver gives.
  const std::string keywords = PlainInfoString(SQL_KEYWORDS);
  SetVar("s", host::StringValue("old"));
  const int32_t result = RunWith(host::kODBC_SQLGetInfo, {Conn(), SQL_KEYWORDS}, "s");
  const std::string got = host::StringOf(Var("s"));
  if (keywords.size() > 255) {
    // The driver's own answer to a string's 256 bytes: MariaDB's says SQL_SUCCESS as it cuts.
    EXPECT_EQ(result, PlainInfoResult(SQL_KEYWORDS, 256));
    EXPECT_EQ(got, keywords.substr(0, got.size()));
    EXPECT_GE(got.size(), 254u);
    EXPECT_LE(got.size(), 255u);
  } else {
    EXPECT_EQ(got, keywords);
  }
}

TEST_P(ConnectionInfo, AutocommitOffThenCommitAndRollbackAreSeenFromAnotherConnection) {
  Plain().Exec("CREATE TABLE t (a INTEGER)");
  SetVar("off", host::LongintValue(SQL_AUTOCOMMIT_OFF));
  SetVar("mode", host::LongintValue(-1));
  EXPECT_EQ(RunWith(host::kODBC_SQLSetConnectAttr, {Conn(), SQL_ATTR_AUTOCOMMIT}, "off"),
            SQL_SUCCESS);
  EXPECT_EQ(RunWith(host::kODBC_SQLGetConnectAttr, {Conn(), SQL_ATTR_AUTOCOMMIT}, "mode"),
            SQL_SUCCESS);
  EXPECT_EQ(host::LongintOf(Var("mode")), SQL_AUTOCOMMIT_OFF);

  const int32_t stmt = AllocStmt();
  const auto rows = [this] { return Plain().Query("SELECT a FROM t ORDER BY a"); };
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (1)"), SQL_SUCCESS);
  EXPECT_EQ(rows(), Rows{});
  EXPECT_EQ(EndTran(SQL_HANDLE_DBC, Conn(), SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(rows(), Rows{{"1"}});
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO t VALUES (2)"), SQL_SUCCESS);
  EXPECT_EQ(EndTran(SQL_HANDLE_DBC, Conn(), SQL_ROLLBACK), SQL_SUCCESS);
  EXPECT_EQ(rows(), Rows{{"1"}});
}

TEST_P(ConnectionInfo, TheCurrentCatalogTravelsAsAString) {
  // What the driver makes of a catalog name is its own affair: the plug-in must pass the string.
  char reference[256] = "main";
  const SQLRETURN expectedSet = SQLSetConnectAttr(Plain().Connection(), SQL_ATTR_CURRENT_CATALOG,
                                                  reference, SQL_NTS);
  char answer[512] = {0};
  SQLINTEGER length = 0;
  const SQLRETURN expectedGet = SQLGetConnectAttr(Plain().Connection(), SQL_ATTR_CURRENT_CATALOG,
                                                  answer, 256, &length);
  SetVar("catalog", host::StringValue("main"));
  SetVar("got", host::StringValue("before"));
  EXPECT_EQ(RunWith(host::kODBC_SQLSetConnectAttr, {Conn(), SQL_ATTR_CURRENT_CATALOG}, "catalog"),
            expectedSet);
  EXPECT_EQ(RunWith(host::kODBC_SQLGetConnectAttr, {Conn(), SQL_ATTR_CURRENT_CATALOG}, "got"),
            expectedGet);
  if (SQL_SUCCEEDED(expectedGet)) {
    EXPECT_EQ(host::StringOf(Var("got")), std::string(answer));
  }
}

TEST_P(ConnectionInfo, AStringSetBeforeTheConnectionReadsBackWhole) {
  // The driver manager keeps such a string itself until the connection is made, and reads it back
  // to its terminator.
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC plain = SQL_NULL_HDBC;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)));
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &plain)));
  char reference[] = "main";
  const SQLRETURN expectedSet = SQLSetConnectAttr(plain, SQL_ATTR_CURRENT_CATALOG, reference, SQL_NTS);
  char answer[256] = {0};
  SQLINTEGER length = 0;
  const SQLRETURN expectedGet =
      SQLGetConnectAttr(plain, SQL_ATTR_CURRENT_CATALOG, answer, sizeof answer, &length);
  SQLFreeHandle(SQL_HANDLE_DBC, plain);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);

  const int32_t unconnected = AllocConnect();
  SetVar("string", host::StringValue("main"));
  SetVar("text", host::TextValue(Host().Handles(), "main"));
  for (const char* source : {"string", "text"}) {
    SetVar("got", host::StringValue("before"));
    EXPECT_EQ(RunWith(host::kODBC_SQLSetConnectAttr, {unconnected, SQL_ATTR_CURRENT_CATALOG}, source),
              expectedSet) << source;
    EXPECT_EQ(RunWith(host::kODBC_SQLGetConnectAttr, {unconnected, SQL_ATTR_CURRENT_CATALOG}, "got"),
              expectedGet) << source;
    EXPECT_EQ(host::StringOf(Var("got")), std::string(answer)) << source;
  }
}

TEST_P(ConnectionInfo, FunctionFlagsFillTheHostArrayWhateverItsSize) {
  SQLUSMALLINT expected[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  SQLUSMALLINT one = 0;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(Plain().Connection(), SQL_API_SQLFETCHSCROLL, &one)));

  SetVar("flag", host::LongintValue(-1));
  EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), SQL_API_SQLFETCHSCROLL}, "flag"),
            SQL_SUCCESS);
  EXPECT_EQ(host::LongintOf(Var("flag")), one);

  const struct {
    const char* label;
    int32_t function;
    int32_t flags;
    int32_t kind;
    int32_t elements;  // of the array before the call
  } cases[] = {
      {"one flag a function, integers", SQL_API_ALL_FUNCTIONS, 100, kindArrayInteger, 0},
      {"bit masks, longints", SQL_API_ODBC3_ALL_FUNCTIONS, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE,
       kindArrayLongint, 0},
      // A word whose top bit is set keeps it: the integer holds the word's bits.
      {"bit masks, integers", SQL_API_ODBC3_ALL_FUNCTIONS, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE,
       kindArrayInteger, 0},
      // Too small for the flags: the driver still writes into a buffer of their size.
      {"bit masks, 3 longints before", SQL_API_ODBC3_ALL_FUNCTIONS,
       SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, kindArrayLongint, 3},
      {"one flag a function, 2 longints before", SQL_API_ALL_FUNCTIONS, 100, kindArrayLongint, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(Plain().Connection(),
                                              static_cast<SQLUSMALLINT>(c.function), expected)));
#ifndef ZORVAN_IODBC
    if (c.function == SQL_API_ODBC3_ALL_FUNCTIONS) {
      // SQL_API_SQLFREEENV (15) is the top bit of the first word: unixODBC sets it for every
      // driver (iODBC passes on the driver's own words, which may lack it).
      EXPECT_GT(expected[0], 0x7fff);
    }
#endif
    SetVar("flags", host::NewArray(Host().Handles(), c.kind, c.elements));
    EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), c.function}, "flags"), SQL_SUCCESS);
    const PA_Variable flags = Var("flags");
    ASSERT_EQ(CountOf(flags), c.elements + c.flags);
    for (int32_t i = 0; i < c.flags; ++i) {
      const int32_t index = c.elements + 1 + i;
      const int32_t got = c.kind == kindArrayInteger
                              ? static_cast<uint16_t>(host::ElementOf<int16_t>(flags, index))
                              : host::ElementOf<int32_t>(flags, index);
      EXPECT_EQ(got, expected[i]) << "flag " << i;
    }
  }

  // A scalar asked for a whole table gets its first word, and nothing is written past it.
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLGetFunctions(Plain().Connection(), SQL_API_ODBC3_ALL_FUNCTIONS, expected)));
  SetVar("flag", host::LongintValue(-1));
  EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), SQL_API_ODBC3_ALL_FUNCTIONS}, "flag"),
            SQL_SUCCESS);
  EXPECT_EQ(host::LongintOf(Var("flag")), expected[0]);
}

}  // namespace

namespace {

TEST_P(ConnectionInfo, ACharacterAnswerIntoANumberIsRefusedBeforeTheDriverWrites) {
  const struct {
    const char* label;
    int32_t selector;
    int32_t asked;
  } cases[] = {
      {"trace file", host::kODBC_SQLGetConnectAttr, SQL_ATTR_TRACEFILE},
      {"current catalog", host::kODBC_SQLGetConnectAttr, SQL_ATTR_CURRENT_CATALOG},
      {"driver manager version", host::kODBC_SQLGetInfo, 171 /* SQL_DM_VER */},
      {"ODBC version", host::kODBC_SQLGetInfo, SQL_ODBC_VER},
      {"X/Open year", host::kODBC_SQLGetInfo, SQL_XOPEN_CLI_YEAR},
      {"data source name", host::kODBC_SQLGetInfo, SQL_DATA_SOURCE_NAME},
  };
  for (const auto& c : cases) {
    SetVar("n", host::LongintValue(-77));
    SetVar("r", host::RealValue(-77));
    EXPECT_EQ(RunWith(c.selector, {Conn(), c.asked}, "n"), 11017) << c.label;
    EXPECT_EQ(RunWith(c.selector, {Conn(), c.asked}, "r"), 11017) << c.label;
    EXPECT_EQ(host::LongintOf(Var("n")), -77) << c.label;
    EXPECT_EQ(host::RealOf(Var("r")), -77) << c.label;
  }
  // An attribute the plug-in does not know is not asked of the driver.
  SetVar("n", host::LongintValue(-77));
  EXPECT_EQ(RunWith(host::kODBC_SQLGetConnectAttr, {Conn(), 12345}, "n"), 11020);
  EXPECT_EQ(RunWith(host::kODBC_SQLSetConnectAttr, {Conn(), 12345}, "n"), 11020);
}

TEST_P(ConnectionInfo, AValueThatCannotBeSentIsNotGivenToTheDriver) {
  // A time of day past midnight has no ODBC time: as a catalog name the driver would get bytes
  // of a wrong one.
  SetVar("late", host::TimeValue(25 * 3600));
  const int32_t stmt = AllocStmt();
  const struct {
    const char* label;
    int32_t selector;
    int32_t id;
    int32_t attribute;
    const char* function;
  } cases[] = {
      {"connection attribute", host::kODBC_SQLSetConnectAttr, Conn(), SQL_ATTR_CURRENT_CATALOG,
       "SQLSetConnectAttr"},
      {"statement attribute", host::kODBC_SQLSetStmtAttr, stmt, SQL_ATTR_QUERY_TIMEOUT, "SQLSetStmtAttr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Trace();
    EXPECT_EQ(RunWith(c.selector, {c.id, c.attribute}, "late"), 11017);
    EXPECT_FALSE(host::TraceShows(Trace(), c.function));
  }
}

TEST_P(ConnectionInfo, FunctionFlagsIntoAVariableThatHoldsNoNumberAreNotAskedOfTheDriver) {
  const struct {
    const char* label;
    PA_Variable value;
  } cases[] = {
      {"a string", host::StringValue("x")},
      {"a text", host::TextValue(Host().Handles(), "x")},
      {"a date", host::DateValue(1, 2, 2003)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetVar("v", c.value);
    Trace();
    EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), SQL_API_SQLFETCH}, "v"), 11017);
    EXPECT_FALSE(host::TraceShows(Trace(), "SQLGetFunctions"));
  }
  // A nil pointer is no place for an answer.
  Trace();
  auto call = Call();
  call->AddLong(Conn());
  call->AddLong(SQL_API_SQLFETCH);
  call->AddRaw(NilPointer());
  EXPECT_EQ(call->Run(host::kODBC_SQLGetFunctions), 11011);
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLGetFunctions"));
}

TEST_P(ConnectionInfo, LargeBlobsReceiveWholeAnswers) {
  const std::string keywords = PlainInfoString(SQL_KEYWORDS);
  for (int32_t size : {40000, 65540}) {
    SetVar("blob", host::BlobValue(Host().Handles(), std::string(static_cast<std::size_t>(size), 'x')));
    EXPECT_EQ(RunWith(host::kODBC_SQLGetInfo, {Conn(), SQL_KEYWORDS}, "blob"), SQL_SUCCESS) << size;
    EXPECT_EQ(host::BlobOf(Host().Handles(), Var("blob")), keywords) << size;
  }
  // Function flags in a BLOB with room for them, in the platform's byte order.
  SQLUSMALLINT expected[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  const struct {
    int32_t function;
    std::size_t flags;
  } tables[] = {
      {SQL_API_ALL_FUNCTIONS, 100}, {SQL_API_ODBC3_ALL_FUNCTIONS, 250}, {SQL_API_SQLFETCHSCROLL, 1}};
  for (const auto& t : tables) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(Plain().Connection(),
                                              static_cast<SQLUSMALLINT>(t.function), expected)));
    const std::string bytes(reinterpret_cast<const char*>(expected), t.flags * 2);
    SetVar("blob", host::BlobValue(Host().Handles(), std::string(t.flags * 2, 'x')));
    EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), t.function}, "blob"), SQL_SUCCESS)
        << t.function;
    EXPECT_EQ(host::BlobOf(Host().Handles(), Var("blob")), bytes) << t.function;
    SetVar("blob", host::BlobValue(Host().Handles(), std::string(t.flags * 2 - 1, 'x')));
    EXPECT_EQ(RunWith(host::kODBC_SQLGetFunctions, {Conn(), t.function}, "blob"), 11017)
        << t.function;
  }
}

}  // namespace
