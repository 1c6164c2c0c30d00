// Diagnostic records and fields through the shipped module, for every handle type the plug-in
// reaches by an ID, against every driver; the records the driver manager gives plain ODBC
// for the same failure are the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "method_registry.h"
#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

using host::TraceCalls;

constexpr int32_t kBadID = 11003;
constexpr const char* kFailing = "SELEKT 1";

struct Record {
  int32_t result;
  std::string state;
  int32_t native;
  std::string message;
  bool operator==(const Record& o) const {
    return result == o.result && state == o.state && native == o.native && message == o.message;
  }
};
std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << r.result << " [" << r.state << "] " << r.native << " " << r.message.substr(0, 80);
}

// What plain ODBC reads from one record of a handle.
Record PlainRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  std::vector<SQLCHAR> message(40000, 0);
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetDiagRec(type, handle, number, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(32000), &length);
  return {rc, reinterpret_cast<char*>(state), native,
          std::string(reinterpret_cast<char*>(message.data()), static_cast<std::size_t>(length))};
}

class Diagnostics : public StatementTest {
 protected:
  Record DiagRec(int32_t type, int32_t id, int32_t number) {
    auto call = Call();
    call->AddLong(type);
    call->AddLong(id);
    call->AddLong(number);
    call->AddString("kept");
    call->AddLong(-77);
    call->AddText("kept");
    const int32_t result = call->Run(host::kODBC_SQLGetDiagRec);
    return {result, call->String(4), call->Long(5), call->Text(6)};
  }

  int32_t DiagField(int32_t type, int32_t id, int32_t number, int32_t identifier,
                    const std::string& variable, const std::string& indicator = "") {
    auto call = Call();
    call->AddLong(type);
    call->AddLong(id);
    call->AddLong(number);
    call->AddLong(identifier);
    call->AddRaw(PointerTo(variable));
    call->AddRaw(indicator.empty() ? NilPointer() : PointerTo(indicator));
    return call->Run(host::kODBC_SQLGetDiagField);
  }

  // A plain statement on which `sql` failed, as the plug-in's did; freed by the caller.
  SQLHSTMT PlainFailed(const std::string& sql) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    std::string text = sql;
    EXPECT_EQ(SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), SQL_ERROR);
    return plain;
  }

  // What plain ODBC reads from a numeric field of a statement, in the field's own width.
  static std::pair<SQLRETURN, int64_t> PlainNumber(SQLHSTMT plain, SQLSMALLINT record,
                                                   SQLSMALLINT identifier) {
    SQLRETURN returnCode = 0;
    SQLINTEGER integer = 0;
    SQLLEN rowCount = 0;
    SQLPOINTER target = identifier == SQL_DIAG_RETURNCODE ? static_cast<SQLPOINTER>(&returnCode)
                        : identifier == SQL_DIAG_ROW_COUNT ? static_cast<SQLPOINTER>(&rowCount)
                                                           : static_cast<SQLPOINTER>(&integer);
    const SQLRETURN rc = SQLGetDiagField(SQL_HANDLE_STMT, plain, record, identifier, target, 0, nullptr);
    const int64_t value = identifier == SQL_DIAG_RETURNCODE ? returnCode
                          : identifier == SQL_DIAG_ROW_COUNT ? static_cast<int64_t>(rowCount)
                                                             : integer;
    return {rc, value};
  }

  SQLHDESC ParameterDescriptor(SQLHSTMT plain) {
    SQLHDESC descriptor = SQL_NULL_HDESC;
    SQLGetStmtAttr(plain, SQL_ATTR_IMP_PARAM_DESC, &descriptor, 0, nullptr);
    return descriptor;
  }

  // A statement ID above what 16 bits hold: statements are allocated and dropped until the
  // counter has gone past 32767, as a long-running program's would.
  int32_t HighStatementID() {
    int32_t stmt = AllocStmt();
    while (stmt <= 32768) {
      EXPECT_EQ(FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
      stmt = AllocStmt();
    }
    return stmt;
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Diagnostics);

TEST_P(Diagnostics, RecordsOfAFailedStatementAreTheDriversAndThereIsNoSecond) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  SQLHSTMT plain = PlainFailed(kFailing);
  const Record first = PlainRecord(SQL_HANDLE_STMT, plain, 1);
  ASSERT_EQ(first.result, SQL_SUCCESS);
  ASSERT_FALSE(first.message.empty());
  EXPECT_EQ(DiagRec(SQL_HANDLE_STMT, stmt, 1), first);
  const Record second = PlainRecord(SQL_HANDLE_STMT, plain, 2);
  EXPECT_EQ(second.result, SQL_NO_DATA);
  EXPECT_EQ(second.message, "");
  EXPECT_EQ(DiagRec(SQL_HANDLE_STMT, stmt, 2), second);
  // The statement's parameter descriptor: reached, and holding no record.
  EXPECT_EQ(DiagRec(SQL_HANDLE_DESC, stmt, 1),
            PlainRecord(SQL_HANDLE_DESC, ParameterDescriptor(plain), 1));
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
}

TEST_P(Diagnostics, AMessageTheHostCannotMakeIsAFailureNotAnEmptyMessage) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  SQLHSTMT plain = PlainFailed(kFailing);
  const Record first = PlainRecord(SQL_HANDLE_STMT, plain, 1);
  // What reading it once more gives: iODBC hands a driver's record out once.
  const Record again = PlainRecord(SQL_HANDLE_STMT, plain, 1);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  ASSERT_GT(first.message.size(), 1u);
  // The host has no room for a text of the message's length.
  Host().Handles().RefuseSizesAbove(static_cast<int32_t>(first.message.size()) - 1);
  Host().ClearAlerts();
  const Record refused = DiagRec(SQL_HANDLE_STMT, stmt, 1);
  Host().Handles().RefuseSizesAbove(-1);
  EXPECT_EQ(refused.result, 11007);
  EXPECT_EQ(refused.message, "");
  EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"memory allocation failure"});
  // The refused read was the driver manager's first, as plain ODBC's second shows.
  EXPECT_EQ(DiagRec(SQL_HANDLE_STMT, stmt, 1), again);
}

TEST_P(Diagnostics, ConnectionAndEnvironmentRecords) {
  const int32_t connection = AllocConnect();
  EXPECT_EQ(Connect(connection, "NoSuchSource"), SQL_ERROR);
  const Record failed = DiagRec(SQL_HANDLE_DBC, connection, 1);
  EXPECT_EQ(failed.result, SQL_SUCCESS);
  EXPECT_EQ(failed.state, "IM002");
  EXPECT_FALSE(failed.message.empty());

  // An environment attribute the driver manager refuses leaves a record on the environment,
  // which the ID does not select. The plain environment has a connection too, as the plug-in's
  // has: a driver manager may refuse any attribute then, before looking at it.
  SQLHENV plain = SQL_NULL_HENV;
  SQLHDBC plainConnection = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &plain);
  SQLSetEnvAttr(plain, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, plain, &plainConnection);
  SQLSetEnvAttr(plain, 9999, nullptr, 0);
  const Record expected = PlainRecord(SQL_HANDLE_ENV, plain, 1);
  SQLFreeHandle(SQL_HANDLE_DBC, plainConnection);
  SQLFreeHandle(SQL_HANDLE_ENV, plain);
  ASSERT_EQ(expected.result, SQL_SUCCESS);
  auto set = Call();
  set->AddLong(9999);
  set->AddLong(0);
  EXPECT_EQ(set->Run(host::kODBC_SQLSetEnvAttr), SQL_ERROR);
  EXPECT_EQ(DiagRec(SQL_HANDLE_ENV, 0, 1), expected);
  EXPECT_EQ(DiagRec(SQL_HANDLE_ENV, 15999, 1), expected);
}

TEST_P(Diagnostics, NoHandleMeansNoCallAndEmptyOutputs) {
  const int32_t stmt = AllocStmt();
  SetVar("text", host::TextValue(Host().Handles(), "old"));
  Trace();
  const Record none{kBadID, "", 0, ""};
  // A handle type beyond the four, and IDs that name nothing of their type.
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {5, stmt}, {0, stmt}, {SQL_HANDLE_STMT, 15999}, {SQL_HANDLE_DESC, 15999},
      {SQL_HANDLE_DBC, 10999}, {SQL_HANDLE_DBC, stmt}, {SQL_HANDLE_STMT, Conn()}};
  for (const auto& [type, id] : cases) {
    EXPECT_EQ(DiagRec(type, id, 1), none) << type << " " << id;
    EXPECT_EQ(DiagField(type, id, 1, SQL_DIAG_MESSAGE_TEXT, "text"), kBadID) << type << " " << id;
  }
  EXPECT_EQ(host::TextOf(Host().Handles(), Var("text")), "old");
  EXPECT_EQ(TraceCalls(Trace()), 0);
}

TEST_P(Diagnostics, FieldsReachTextsAsCharactersAndLongintsAsNumbers) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  SQLHSTMT plain = PlainFailed(kFailing);
  // Each field is asked of both in the same order: a driver manager may answer the return code
  // of the last call on the handle, and hand a driver's record out only once, with its text.
  const auto count = PlainNumber(plain, 0, SQL_DIAG_NUMBER);
  ASSERT_EQ(count.first, SQL_SUCCESS);
  ASSERT_GE(count.second, 1);

  // Numbers of every width the driver manager answers in (an SQLINTEGER, an SQLRETURN, an
  // SQLLEN), into a longint and into a real.
  const std::vector<std::pair<int32_t, int32_t>> numbers = {{0, SQL_DIAG_NUMBER},
                                                            {1, SQL_DIAG_NATIVE},
                                                            {0, SQL_DIAG_RETURNCODE},
                                                            {0, SQL_DIAG_ROW_COUNT}};
  for (const auto& [record, identifier] : numbers) {
    for (const std::string variable : {"long", "real"}) {
      const auto [result, expected] =
          PlainNumber(plain, static_cast<SQLSMALLINT>(record), static_cast<SQLSMALLINT>(identifier));
      SetVar("long", host::LongintValue(-77));
      SetVar("real", host::RealValue(-77));
      EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, record, identifier, variable), result)
          << identifier << " " << variable;
      if (!SQL_SUCCEEDED(result)) continue;
      if (variable == "long") {
        EXPECT_EQ(host::LongintOf(Var("long")), expected) << identifier;
      } else {
        EXPECT_EQ(host::RealOf(Var("real")), static_cast<double>(expected)) << identifier;
      }
    }
  }

  SQLCHAR state[6] = {0};
  ASSERT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, plain, 1, SQL_DIAG_SQLSTATE, state, sizeof state, nullptr),
            SQL_SUCCESS);
  SetVar("string", host::StringValue(""));
  EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_SQLSTATE, "string"), SQL_SUCCESS);
  EXPECT_EQ(host::StringOf(Var("string")), reinterpret_cast<char*>(state));

  SQLCHAR message[1024] = {0};
  SQLSMALLINT messageLength = 0;
  ASSERT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, plain, 1, SQL_DIAG_MESSAGE_TEXT, message,
                            sizeof message, &messageLength),
            SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  SetVar("text", host::TextValue(Host().Handles(), "old"));
  SetVar("length", host::LongintValue(-77));
  EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT, "text", "length"),
            SQL_SUCCESS);
  EXPECT_EQ(host::TextOf(Host().Handles(), Var("text")), reinterpret_cast<char*>(message));
  EXPECT_EQ(host::LongintOf(Var("length")), messageLength);

  // No second record.
  EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 2, SQL_DIAG_MESSAGE_TEXT, "text"), SQL_NO_DATA);
}

TEST_P(Diagnostics, StatementIdsAbove32767ReachTheirStatementAndItsDescriptor) {
  const int32_t stmt = HighStatementID();
  const int32_t other = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  ASSERT_EQ(ExecDirect(other, "SELECT 1"), SQL_SUCCESS);
  // The count first: a driver manager may hand a driver's record out only once.
  SetVar("count", host::LongintValue(-77));
  EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, "count"), SQL_SUCCESS);
  EXPECT_EQ(host::LongintOf(Var("count")), 1);
  const Record record = DiagRec(SQL_HANDLE_STMT, stmt, 1);
  EXPECT_EQ(record.result, SQL_SUCCESS);
  EXPECT_FALSE(record.message.empty());
  // The descriptor of that statement, not a null handle (which would answer SQL_INVALID_HANDLE):
  // it answers as a plain statement's does.
  SQLHSTMT plain = PlainFailed(kFailing);
  const SQLHDESC descriptor = ParameterDescriptor(plain);
  EXPECT_EQ(DiagRec(SQL_HANDLE_DESC, stmt, 1), PlainRecord(SQL_HANDLE_DESC, descriptor, 1));
  SQLINTEGER plainCount = -77;
  const SQLRETURN counted =
      SQLGetDiagField(SQL_HANDLE_DESC, descriptor, 0, SQL_DIAG_NUMBER, &plainCount, 0, nullptr);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  ASSERT_NE(counted, SQL_INVALID_HANDLE);
  EXPECT_EQ(DiagField(SQL_HANDLE_DESC, stmt, 0, SQL_DIAG_NUMBER, "count"), counted);
  if (SQL_SUCCEEDED(counted)) {
    EXPECT_EQ(host::LongintOf(Var("count")), plainCount);
  }
}

// No descriptor command makes a call on the statement (its descriptor is known from its
// allocation), so the records of the statement's last failure are still there after them all.
TEST_P(Diagnostics, AStatementsRecordsSurviveEveryDescriptorCommand) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  SQLHSTMT plain = PlainFailed(kFailing);
  const Record expected = PlainRecord(SQL_HANDLE_STMT, plain, 1);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  ASSERT_EQ(expected.result, SQL_SUCCESS);
  SetVar("n", host::LongintValue(0));
  DiagRec(SQL_HANDLE_DESC, stmt, 1);
  DiagField(SQL_HANDLE_DESC, stmt, 0, SQL_DIAG_NUMBER, "n");
  for (int32_t selector : {host::kODBC_SQLGetDescField, host::kODBC_SQLSetDescField}) {
    auto field = Call();
    field->AddLong(stmt);
    field->AddLong(0);
    field->AddLong(SQL_DESC_COUNT);
    field->AddRaw(PointerTo("n"));
    field->Run(selector);
  }
  auto record = Call();
  record->AddLong(stmt);
  record->AddLong(1);
  record->AddString("");
  for (int i = 0; i < 6; ++i) record->AddLong(0);
  record->Run(host::kODBC_SQLGetDescRec);
  EXPECT_EQ(DiagRec(SQL_HANDLE_STMT, stmt, 1), expected);
}

// A disconnect the driver refuses (for a transaction it began, autocommit off) is reported while
// the connection still holds the driver's reason: the error handler reads the record a plain
// connection's refusal leaves. The ID dies all the same, and the transaction is rolled back.
TEST_P(Diagnostics, ARefusedDisconnectsReasonReachesTheHandler) {
  Plain().Exec("CREATE TABLE t (id INTEGER)");
  Record expected{SQL_NO_DATA, "", 0, ""};
  SQLRETURN refusal = SQL_SUCCESS;
  {
    std::unique_ptr<PlainOdbc> reference = PlainWith("");
    const SQLHDBC dbc = reference->Connection();
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    reference->Exec("INSERT INTO t VALUES (1)");
    refusal = SQLDisconnect(dbc);
    if (refusal == SQL_ERROR) {
      expected = PlainRecord(SQL_HANDLE_DBC, dbc, 1);
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    }
  }
  const int32_t conn = OpenConnection();
  SetVar("autocommit", host::LongintValue(SQL_AUTOCOMMIT_OFF));
  auto off = Call();
  off->AddLong(conn);
  off->AddLong(SQL_ATTR_AUTOCOMMIT);
  off->AddRaw(PointerTo("autocommit"));
  ASSERT_EQ(off->Run(host::kODBC_SQLSetConnectAttr), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(AllocStmt(conn), "INSERT INTO t VALUES (2)"), SQL_SUCCESS);
  std::vector<Record> seen;
  Host().Methods().Add("OnError", [&](const std::vector<PA_Variable>&) {
    seen.push_back(DiagRec(SQL_HANDLE_DBC, conn, 1));
    return host::UndefinedValue();
  });
  auto handler = Call();
  handler->AddString("OnError");
  handler->Run(host::kODBC_SetErrorHandler);

  EXPECT_EQ(Disconnect(conn), refusal);
  if (refusal == SQL_ERROR) {
    EXPECT_EQ(seen, std::vector<Record>{expected});
  } else {
    EXPECT_TRUE(seen.empty());
  }
  EXPECT_EQ(Connect(conn), kBadID);
  EXPECT_EQ(Plain().Query("SELECT id FROM t"), PlainOdbc::Rows{});
}

}  // namespace

namespace {

TEST_P(Diagnostics, ACharacterFieldIntoANumberIsRefusedAndANumberGivesItsLength) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kFailing), SQL_ERROR);
  SQLHSTMT plain = PlainFailed(kFailing);
  // Asked of both in the same order: a driver manager may hand a record out only once.
  const struct {
    int32_t record;
    int32_t identifier;
    int32_t length;
  } numbers[] = {{0, SQL_DIAG_NUMBER, sizeof(SQLINTEGER)},
                 {0, SQL_DIAG_RETURNCODE, sizeof(SQLRETURN)},
                 {1, SQL_DIAG_NATIVE, sizeof(SQLINTEGER)}};
  for (const auto& c : numbers) {
    const SQLRETURN expected = PlainNumber(plain, static_cast<SQLSMALLINT>(c.record),
                                           static_cast<SQLSMALLINT>(c.identifier)).first;
    SetVar("long", host::LongintValue(-77));
    SetVar("length", host::LongintValue(-77));
    EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, c.record, c.identifier, "long", "length"),
              expected)
        << c.identifier;
    if (SQL_SUCCEEDED(expected)) {
      EXPECT_EQ(host::LongintOf(Var("length")), c.length) << c.identifier;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  for (int32_t identifier : {SQL_DIAG_MESSAGE_TEXT, SQL_DIAG_SQLSTATE, SQL_DIAG_CLASS_ORIGIN}) {
    SetVar("long", host::LongintValue(-77));
    EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 1, identifier, "long"), 11017) << identifier;
    EXPECT_EQ(host::LongintOf(Var("long")), -77) << identifier;
  }
  // Nor is anything asked for a nil pointer, which holds no answer.
  Trace();
  auto call = Call();
  for (int32_t number : {SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT}) call->AddLong(number);
  call->AddRaw(NilPointer());
  call->AddRaw(NilPointer());
  EXPECT_EQ(call->Run(host::kODBC_SQLGetDiagField), 11011);
  EXPECT_FALSE(host::TraceShows(Trace(), "SQLGetDiagField"));
  // Nothing was asked of the driver manager: the record is still there to be read as characters.
  SetVar("text", host::TextValue(Host().Handles(), ""));
  EXPECT_EQ(DiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT, "text"), SQL_SUCCESS);
  EXPECT_FALSE(host::TextOf(Host().Handles(), Var("text")).empty());
}

}  // namespace
