// Descriptor commands on a statement's implementation parameter descriptor, through the shipped
// module; the same descriptor asked through plain ODBC is the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <initializer_list>
#include <string>

#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

constexpr int32_t kBadID = 11003;
constexpr char kQuery[] = "SELECT a FROM t WHERE a > ? AND a < ?";

class Descriptors : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Plain().Exec("CREATE TABLE t (a INTEGER PRIMARY KEY)");
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain_);
    std::string sql = kQuery;
    SQLPrepare(plain_, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    SQLGetStmtAttr(plain_, SQL_ATTR_IMP_PARAM_DESC, &ipd_, 0, nullptr);
    ASSERT_NE(ipd_, nullptr);
    stmt_ = AllocStmt();
    ASSERT_EQ(Prepare(stmt_, kQuery), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLFreeHandle(SQL_HANDLE_STMT, plain_);
    StatementTest::TearDown();
  }
  int32_t DescField(int32_t selector, int32_t record, int32_t field, const std::string& name,
                    int32_t statementID = 0) {
    auto call = Call();
    call->AddLong(statementID == 0 ? stmt_ : statementID);
    call->AddLong(record);
    call->AddLong(field);
    call->AddRaw(PointerTo(name));
    return call->Run(selector);
  }
  SQLHSTMT plain_ = SQL_NULL_HSTMT;
  SQLHDESC ipd_ = SQL_NULL_HDESC;
  int32_t stmt_ = 0;
};
INSTANTIATE_ON_EVERY_DRIVER(Descriptors);

TEST_P(Descriptors, FieldsByValueAndByAddressAsThePlainDescriptorAnswers) {
  const struct {
    int16_t record;
    int16_t field;
  } numbers[] = {{0, SQL_DESC_COUNT}, {1, SQL_DESC_TYPE}, {2, SQL_DESC_CONCISE_TYPE},
                 {1, SQL_DESC_NULLABLE}, {1, SQL_DESC_OCTET_LENGTH}, {1, SQL_DESC_LENGTH}};
  for (const auto& c : numbers) {
    SQLLEN expected = 0;  // the widest field, zero-filled; the signed ones read at their width
    const SQLRETURN rc = SQLGetDescField(ipd_, c.record, c.field, &expected, 0, nullptr);
    if (c.field != SQL_DESC_OCTET_LENGTH && c.field != SQL_DESC_LENGTH)
      expected = static_cast<SQLSMALLINT>(expected);
    SetVar("n", host::LongintValue(-77));
    SetVar("r", host::RealValue(-77));
    EXPECT_EQ(DescField(host::kODBC_SQLGetDescField, c.record, c.field, "n"), rc) << c.field;
    EXPECT_EQ(DescField(host::kODBC_SQLGetDescField, c.record, c.field, "r"), rc) << c.field;
    EXPECT_EQ(host::LongintOf(Var("n")), static_cast<int32_t>(expected)) << c.field;
    EXPECT_EQ(host::RealOf(Var("r")), static_cast<double>(expected)) << c.field;
  }
  char name[256] = {0};
  SQLINTEGER length = 0;
  const SQLRETURN rc = SQLGetDescField(ipd_, 1, SQL_DESC_NAME, name, sizeof name, &length);
  SetVar("s", host::StringValue("before"));
  EXPECT_EQ(DescField(host::kODBC_SQLGetDescField, 1, SQL_DESC_NAME, "s"), rc);
  if (SQL_SUCCEEDED(rc)) {
    EXPECT_EQ(host::StringOf(Var("s")), std::string(name));
  }
}

TEST_P(Descriptors, SetFieldByValueAsThePlainDescriptorTakesIt) {
  const struct {
    const char* label;
    int16_t field;
    int16_t value;  // other than the record holds, so a value not passed as itself shows
  } cases[] = {{"type", SQL_DESC_TYPE, SQL_INTEGER},
               {"concise type", SQL_DESC_CONCISE_TYPE, SQL_DOUBLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SQLRETURN expected = SQLSetDescField(
        ipd_, 1, c.field, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(c.value)), 0);
    SQLSMALLINT after = 0;
    SQLGetDescField(ipd_, 1, c.field, &after, 0, nullptr);
    SetVar("value", host::LongintValue(c.value));
    SetVar("got", host::LongintValue(-1));
    EXPECT_EQ(DescField(host::kODBC_SQLSetDescField, 1, c.field, "value"), expected);
    DescField(host::kODBC_SQLGetDescField, 1, c.field, "got");
    EXPECT_EQ(host::LongintOf(Var("got")), after);
  }
}

TEST_P(Descriptors, TheDescriptorIsAskedOfTheDriverAtMostOnce) {
  SetVar("n", host::LongintValue(-1));
  Trace();
  for (int i = 0; i < 3; ++i) DescField(host::kODBC_SQLGetDescField, 0, SQL_DESC_COUNT, "n");
  EXPECT_LE(host::TraceCount(Trace(), "SQLGetStmtAttr"), 1);
  // Once asked, the next command asks nothing.
  DescField(host::kODBC_SQLGetDescField, 0, SQL_DESC_COUNT, "n");
  EXPECT_EQ(host::TraceCount(Trace(), "SQLGetStmtAttr"), 0);
}

TEST_P(Descriptors, GetRecordWritesWhatThePlainDescriptorHolds) {
  // A decimal parameter: its precision and scale differ, so neither can stand for the other
  // where the driver's record holds them. Of the drivers here, the SQLite3 driver and psqlODBC
  // have no SQLGetDescRec, and MariaDB's answers zeros for a bound parameter: there the program
  // sets the records' type, precision and scale itself, as ODBC lets it.
  SQLLEN plainLength = 0;
  SQLBindParameter(plain_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 10, 2, nullptr, 0,
                   &plainLength);
  SetVar("decimal", host::StringValue("12.34"));
  auto bind = Call();
  bind->AddLong(stmt_);
  for (int32_t value : {1, 0 /* input */, SQL_DECIMAL, 10, 2}) bind->AddLong(value);
  bind->AddRaw(PointerTo("decimal"));
  bind->AddRaw(NilPointer());
  EXPECT_EQ(bind->Run(host::kODBC_SQLBindParameter), SQL_SUCCESS);
  for (SQLSMALLINT record = 1; record <= 2; ++record)
    for (const auto& [field, value] :
         {std::pair{SQL_DESC_TYPE, SQL_NUMERIC}, {SQL_DESC_PRECISION, 10}, {SQL_DESC_SCALE, 2}}) {
      const SQLRETURN rc = SQLSetDescField(
          ipd_, record, static_cast<SQLSMALLINT>(field),
          reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value)), 0);
      SetVar("value", host::LongintValue(value));
      EXPECT_EQ(DescField(host::kODBC_SQLSetDescField, record, field, "value"), rc)
          << "record " << record << ", field " << field;
    }
  for (SQLSMALLINT record = 1; record <= 2; ++record) {
    SCOPED_TRACE("record " + std::to_string(record));
    SQLCHAR name[256] = {0};
    SQLSMALLINT nameLength = 0, type = 0, subType = 0, precision = 0, scale = 0, nullable = 0;
    SQLLEN length = 0;
    const SQLRETURN rc = SQLGetDescRec(ipd_, record, name, 256, &nameLength, &type, &subType,
                                       &length, &precision, &scale, &nullable);
    auto call = Call();
    call->AddLong(stmt_);
    call->AddLong(record);
    call->AddString("before");
    for (int i = 0; i < 6; ++i) call->AddLong(-77);
    EXPECT_EQ(call->Run(host::kODBC_SQLGetDescRec), rc);
    EXPECT_EQ(call->String(3), std::string(reinterpret_cast<char*>(name)));
    const struct {
      const char* label;
      int32_t expected;
    } fields[] = {{"type", type},
                  {"subtype", subType},
                  {"length", static_cast<int32_t>(length)},
                  {"precision", precision},
                  {"scale", scale},
                  {"nullable", nullable}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(call->Long(4 + i), fields[i].expected) << fields[i].label;
  }
}

// The parameter descriptor has no record 0 (the row descriptors' bookmark record): its record
// fields there, and the record itself, are refused before any ODBC call. MariaDB's driver reads
// a record that is not and crashes. Header fields take any record number (the first test).
TEST_P(Descriptors, RecordZeroIsRefusedForRecordFields) {
  constexpr int32_t kOutOfRange = 11019;
  SetVar("n", host::LongintValue(-77));
  SetVar("s", host::StringValue("before"));
  Trace();
  for (int32_t field : {SQL_DESC_LENGTH, SQL_DESC_TYPE, SQL_DESC_CONCISE_TYPE, SQL_DESC_NULLABLE,
                        SQL_DESC_PARAMETER_TYPE, SQL_DESC_OCTET_LENGTH}) {
    EXPECT_EQ(DescField(host::kODBC_SQLGetDescField, 0, field, "n"), kOutOfRange) << field;
    EXPECT_EQ(DescField(host::kODBC_SQLSetDescField, 0, field, "n"), kOutOfRange) << field;
  }
  EXPECT_EQ(DescField(host::kODBC_SQLGetDescField, 0, SQL_DESC_NAME, "s"), kOutOfRange);
  EXPECT_EQ(DescField(host::kODBC_SQLSetDescField, 0, SQL_DESC_NAME, "s"), kOutOfRange);
  auto record = Call();
  record->AddLong(stmt_);
  record->AddLong(0);
  record->AddString("kept");
  for (int i = 0; i < 6; ++i) record->AddLong(-77);
  EXPECT_EQ(record->Run(host::kODBC_SQLGetDescRec), kOutOfRange);
  EXPECT_EQ(host::TraceCalls(Trace()), 0);
  EXPECT_EQ(host::LongintOf(Var("n")), -77);
  EXPECT_EQ(host::StringOf(Var("s")), "before");
  EXPECT_EQ(record->String(3), "kept");
  // Record 1 is the descriptor's.
  EXPECT_NE(DescField(host::kODBC_SQLGetDescField, 1, SQL_DESC_LENGTH, "n"), kOutOfRange);
}

TEST_P(Descriptors, TheProcessedCountFieldIsHeldOnlyWhenTheDriverTakesIt) {
  // The driver's own count for a parameter set of three whose second row fails.
  Plain().Exec("CREATE TABLE reference (a INTEGER PRIMARY KEY)");
  SQLHSTMT plain = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
  SQLULEN expected = 0;
  SQLSetStmtAttr(plain, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3), 0);
  SQLHDESC ipd = SQL_NULL_HDESC;
  SQLGetStmtAttr(plain, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
  const SQLRETURN taken = SQLSetDescField(ipd, 0, SQL_DESC_ROWS_PROCESSED_PTR, &expected, 0);
  SQLCHAR sql[] = "INSERT INTO reference VALUES (1)";
  const SQLRETURN verdict = SQLExecDirect(plain, sql, SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);

  Plain().Exec("CREATE TABLE u (a INTEGER PRIMARY KEY)");
  const int32_t stmt = AllocStmt();
  SetVar("size", host::LongintValue(3));
  SetVar("processed", host::LongintValue(-1));
  auto size = Call();
  size->AddLong(stmt);
  size->AddLong(SQL_ATTR_PARAMSET_SIZE);
  size->AddRaw(PointerTo("size"));
  EXPECT_EQ(size->Run(host::kODBC_SQLSetStmtAttr), SQL_SUCCESS);
  EXPECT_EQ(DescField(host::kODBC_SQLSetDescField, 0, SQL_DESC_ROWS_PROCESSED_PTR, "processed",
                      stmt),
            taken);
  EXPECT_EQ(ExecDirect(stmt, "INSERT INTO u VALUES (1)"), verdict);
  // A field the driver refused is not held, so nothing is shown in it.
  EXPECT_EQ(host::LongintOf(Var("processed")),
            SQL_SUCCEEDED(taken) ? static_cast<int32_t>(expected) : -1);
}

}  // namespace
