// Column and parameter descriptions and column attributes through the shipped module, against the
// drivers; what the driver answers plain ODBC is the reference.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

using host::TraceCalls;

// Both codes come from the module itself: the tests that expect them also require that no ODBC
// call was traced.
constexpr int32_t kBadID = 11003;
constexpr int32_t kBadPointer = 11011;

// A size as a longint holds it: the largest one for any beyond.
int32_t Clamped(SQLULEN size) { return static_cast<int32_t>(std::min<SQLULEN>(size, INT32_MAX)); }
// Four result columns: two plain ones that differ in type and nullability, a floating-point one,
// and an expression known by its alias. Asking for column 5 therefore runs past the end.
constexpr const char* kQuery = "SELECT a, b, c, a + 1 AS sum FROM t";

// The outputs of one describe command, widened to longints so that the driver's 16-bit answers and
// the clamped size compare directly with what the host parameters hold.
struct Description {
  std::string name;
  int32_t type, size, digits, nullable;
  bool operator==(const Description& o) const {
    return name == o.name && type == o.type && size == o.size && digits == o.digits &&
           nullable == o.nullable;
  }
};
// Lets a failed EXPECT_EQ print both descriptions field by field instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Description& d) {
  return out << d.name << " " << d.type << " " << d.size << " " << d.digits << " " << d.nullable;
}

// Each test asks the same question twice, through the module's command and through a plain ODBC
// statement, and compares the two answers. The helpers come in pairs for this: PlainPrepared and
// PlainName give the reference, DescribeCol and ColAttribute run the commands.
class Metadata : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Column a is NOT NULL and the others are not, so the nullable answers have something to tell
    // apart. The floating-point type is asked of the driver because its spelling differs between
    // databases.
    Plain().Exec("CREATE TABLE t (a INTEGER NOT NULL, b VARCHAR(20), c " + Plain().ColumnType(SQL_DOUBLE, 0) + ")");
    Plain().Exec("INSERT INTO t VALUES (1, 'x', 2.5)");
  }

  // A plain statement with `sql` prepared; freed with SQLFreeHandle by the caller.
  SQLHSTMT PlainPrepared(const std::string& sql) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    // SQLPrepare takes a non-const SQLCHAR*, hence the writable copy. The check below is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    std::string text = sql;
    EXPECT_EQ(SQLPrepare(plain, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), SQL_SUCCESS);
    return plain;
  }

  // The driver's own name for column 1 of `sql`, as long as it keeps it, and what its
  // execution answers: the servers shorten long names (PostgreSQL to 63 bytes) and say so.
  std::string PlainName(const std::string& sql, SQLRETURN* executed) {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    std::string text = sql;
    *executed = SQLExecDirect(plain, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // Zeroed, so a failed attribute call yields an empty name, and larger than the 300-character
    // aliases the tests use.
    SQLCHAR name[1024] = {0};
    SQLLEN length = 0;
    SQLColAttribute(plain, 1, SQL_DESC_NAME, name, sizeof name, nullptr, &length);
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return reinterpret_cast<const char*>(name);
  }

  // Parameters count from 1: statement, column, then the outputs name (3), type (4), size (5),
  // digits (6) and nullable (7). The outputs start as "kept" and -77, so one the command leaves
  // unwritten shows up as a mismatch.
  int32_t DescribeCol(int32_t stmt, int32_t column, Description* out) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    call->AddString("kept");
    for (int i = 0; i < 4; ++i) call->AddLong(-77);
    const int32_t result = call->Run(host::kODBC_SQLDescribeCol);
    *out = {call->String(3), call->Long(4), call->Long(5), call->Long(6), call->Long(7)};
    return result;
  }

  // The attribute goes to a named variable through a pointer. Callers set that variable first,
  // since its current type decides whether the characters or the number is expected in it.
  int32_t ColAttribute(int32_t stmt, int32_t column, int32_t field, const std::string& variable) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    call->AddLong(field);
    call->AddRaw(PointerTo(variable));
    return call->Run(host::kODBC_SQLColAttribute);
  }
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Metadata);

TEST_P(Metadata, DescribeColGivesWhatTheDriverDescribes) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, kQuery), SQL_SUCCESS);
  SQLHSTMT plain = PlainPrepared(kQuery);
  // Column 5 is past the last: the driver's refusal, with zeros written.
  for (SQLUSMALLINT column = 1; column <= 5; ++column) {
    // Declared inside the loop so that each column starts from zeros: when the driver refuses
    // column 5 and writes nothing, these zeros are what the command must have written too.
    SQLCHAR name[256] = {0};
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const SQLRETURN verdict =
        SQLDescribeCol(plain, column, name, sizeof name, nullptr, &type, &size, &digits, &nullable);
    Description got;
    EXPECT_EQ(DescribeCol(stmt, column, &got), verdict) << column;
    EXPECT_EQ(got, (Description{reinterpret_cast<char*>(name), type, Clamped(size), digits,
                                nullable}))
        << column;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
}

// MariaDB describes its longest texts as 4294967295 characters long.
TEST_P(Metadata, SizesBeyondALongintReachItAsItsLargestValue) {
  // The driver's long text type of the largest size.
  std::string longest;
  // Below any real size, so the first row that has a size is taken, even a size of 0; a later row
  // replaces it only when strictly larger.
  double largest = -1;
  // In the SQLGetTypeInfo result, position 0 is the type's name and position 2 its column size,
  // which may be NULL.
  for (const auto& row : Plain().RowsOf(
           [](SQLHSTMT plain) { return SQLGetTypeInfo(plain, SQL_LONGVARCHAR); }, "type info"))
    if (row.at(2) != "NULL" && std::stod(row.at(2)) > largest) {
      largest = std::stod(row.at(2));
      longest = row.at(0);
    }
  ASSERT_FALSE(longest.empty());
  Plain().Exec("CREATE TABLE u (d " + longest + ")");
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "SELECT d FROM u"), SQL_SUCCESS);
  SQLHSTMT plain = PlainPrepared("SELECT d FROM u");
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // No name buffer is passed, as only the size matters here.
  SQLDescribeCol(plain, 1, nullptr, 0, nullptr, &type, &size, &digits, &nullable);
  SQLLEN octets = 0;
  SQLColAttribute(plain, 1, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets);
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
  Description got;
  EXPECT_TRUE(SQL_SUCCEEDED(DescribeCol(stmt, 1, &got)));
  // With a size of 4294967295, Clamped takes the smaller of that and 2147483647, so the longint
  // must hold 2147483647 rather than a wrapped -1.
  EXPECT_EQ(got.size, Clamped(size)) << longest << " of " << size;
  // The same attribute is read into both numeric kinds: the longint is expected to stop at its
  // largest value, while the real, a double, holds a number such as 4294967295 exactly.
  SetVar("n", host::LongintValue(-77));
  SetVar("r", host::RealValue(-77));
  EXPECT_TRUE(SQL_SUCCEEDED(ColAttribute(stmt, 1, SQL_DESC_OCTET_LENGTH, "n")));
  EXPECT_TRUE(SQL_SUCCEEDED(ColAttribute(stmt, 1, SQL_DESC_OCTET_LENGTH, "r")));
  EXPECT_EQ(host::LongintOf(Var("n")), Clamped(static_cast<SQLULEN>(octets))) << octets;
  EXPECT_EQ(host::RealOf(Var("r")), static_cast<double>(octets));
}

TEST_P(Metadata, DescribeColCutsANameLongerThanItsBuffer) {
  SQLRETURN executed = SQL_ERROR;
  const std::string longName = PlainName("SELECT 1 AS " + std::string(300, 'q'), &executed);
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, "SELECT 1 AS " + std::string(300, 'q')), SQL_SUCCESS);
  Description got;
  EXPECT_TRUE(SQL_SUCCEEDED(DescribeCol(stmt, 1, &got)));
  // At most 255 characters are expected back. An alias kept at 300 is cut to its first 255; one
  // the server already shortened to 63 passes whole, since substr stops at the end.
  EXPECT_EQ(got.name, longName.substr(0, 255));
}

TEST_P(Metadata, DescribeOnAnUnknownIdWritesAnEmptyNameAndZeros) {
  // Discards what was traced so far, so the count at the end covers just the two describe commands
  // below.
  Trace();
  Description got;
  EXPECT_EQ(DescribeCol(15999, 1, &got), kBadID);
  EXPECT_EQ(got, (Description{"", 0, 0, 0, 0}));

  auto call = Call();
  call->AddLong(15999);
  call->AddLong(1);
  for (int i = 0; i < 4; ++i) call->AddLong(-77);
  EXPECT_EQ(call->Run(host::kODBC_SQLDescribeParam), kBadID);
  // Positions 3 to 6 are the four outputs after the statement and the parameter number; each must
  // have changed from -77 to 0 although the command failed.
  for (int index = 3; index <= 6; ++index) EXPECT_EQ(call->Long(index), 0) << index;
  EXPECT_EQ(TraceCalls(Trace()), 0);
}

TEST_P(Metadata, DescribeParamGivesWhatTheDriverDescribes) {
  const std::string sql = "SELECT a FROM t WHERE b = ? AND c > ?";
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(Prepare(stmt, sql), SQL_SUCCESS);
  SQLHSTMT plain = PlainPrepared(sql);
  for (SQLUSMALLINT number = 1; number <= 2; ++number) {
    // Zeroed for each parameter, so if a driver cannot describe it and writes nothing, the command
    // must return the same verdict with zeros.
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const SQLRETURN verdict = SQLDescribeParam(plain, number, &type, &size, &digits, &nullable);
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(number);
    for (int i = 0; i < 4; ++i) call->AddLong(-77);
    EXPECT_EQ(call->Run(host::kODBC_SQLDescribeParam), verdict);
    EXPECT_EQ(call->Long(3), type);
    EXPECT_EQ(call->Long(4), static_cast<int32_t>(size));
    EXPECT_EQ(call->Long(5), digits);
    EXPECT_EQ(call->Long(6), nullable);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
}

TEST_P(Metadata, ColumnAttributesReachTextVariablesAsCharactersAndNumbersAsNumbers) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kQuery), SQL_SUCCESS);
  SQLHSTMT plain = PlainPrepared(kQuery);
  // The module's statement has been executed, so the reference is executed too and both answer
  // from the same state.
  ASSERT_EQ(SQLExecute(plain), SQL_SUCCESS);
  for (int column : {1, 2, 4}) {
    for (int field : {SQL_DESC_NAME, SQL_DESC_TYPE_NAME, SQL_DESC_TABLE_NAME,
                               SQL_DESC_LABEL, SQL_DESC_TYPE, SQL_DESC_LENGTH, SQL_DESC_NULLABLE,
                               SQL_DESC_OCTET_LENGTH, SQL_DESC_DISPLAY_SIZE, SQL_DESC_COUNT}) {
      SCOPED_TRACE("column " + std::to_string(column) + ", field " + std::to_string(field));
      // The driver's two answers, each in a place of its own.
      char characters[512] = {0};
      SQLSMALLINT length = 0;
      SQLLEN number = 0;
      const SQLRETURN verdict =
          SQLColAttribute(plain, static_cast<SQLUSMALLINT>(column), static_cast<SQLUSMALLINT>(field), characters, sizeof characters, &length, &number);
      // For a numeric attribute the driver answers in `number`; when `length` stays 0, the
      // expected text is empty, and "old" must be replaced by an empty value.
      const std::string text(characters, static_cast<std::size_t>(length > 0 ? length : 0));

      // One variable of each kind, reset for every attribute to a value that reveals whether the
      // command wrote to it.
      SetVar("text", host::TextValue(Host().Handles(), "old"));
      SetVar("string", host::StringValue("old"));
      SetVar("long", host::LongintValue(-77));
      SetVar("real", host::RealValue(-77));
      EXPECT_EQ(ColAttribute(stmt, column, field, "text"), verdict);
      EXPECT_EQ(host::TextOf(Host().Handles(), Var("text")), text);
      EXPECT_EQ(ColAttribute(stmt, column, field, "string"), verdict);
      EXPECT_EQ(host::StringOf(Var("string")), text);
      // A character attribute does not fit a number's buffer: the driver may say it cut it.
      EXPECT_EQ(SQL_SUCCEEDED(ColAttribute(stmt, column, field, "long")), SQL_SUCCEEDED(verdict));
      // For a character attribute, `number` keeps its initial 0 unless the driver writes it, and
      // the variable must then go from -77 to that same value.
      EXPECT_EQ(host::LongintOf(Var("long")), number);
      EXPECT_EQ(SQL_SUCCEEDED(ColAttribute(stmt, column, field, "real")), SQL_SUCCEEDED(verdict));
      EXPECT_EQ(host::RealOf(Var("real")), static_cast<double>(number));
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, plain);
}

TEST_P(Metadata, AColumnAttributeLongerThanTheVariableIsCut) {
  SQLRETURN executed = SQL_ERROR;
  const std::string longName = PlainName("SELECT 1 AS " + std::string(300, 'q'), &executed);
  const int32_t stmt = AllocStmt();
  // Compared with the plain execution's own result, because a server that shortens the alias may
  // answer with SQL_SUCCESS_WITH_INFO.
  ASSERT_EQ(ExecDirect(stmt, "SELECT 1 AS " + std::string(300, 'q')), executed);
  SetVar("text", host::TextValue(Host().Handles(), ""));
  SetVar("string", host::StringValue(""));
  // A text variable must receive the whole name with a plain success, whereas the string below
  // holds 255 characters and its command may report the cut.
  EXPECT_EQ(ColAttribute(stmt, 1, SQL_DESC_NAME, "text"), SQL_SUCCESS);
  EXPECT_EQ(host::TextOf(Host().Handles(), Var("text")), longName);
  EXPECT_TRUE(SQL_SUCCEEDED(ColAttribute(stmt, 1, SQL_DESC_NAME, "string")));
  EXPECT_EQ(host::StringOf(Var("string")), longName.substr(0, 255));
}

TEST_P(Metadata, ColAttributeWithoutAVariableMakesNoCall) {
  const int32_t stmt = AllocStmt();
  ASSERT_EQ(ExecDirect(stmt, kQuery), SQL_SUCCESS);
  // Drops the calls made by the execution above, which would otherwise be counted.
  Trace();
  auto call = Call();
  call->AddLong(stmt);
  call->AddLong(1);
  call->AddLong(SQL_DESC_TYPE);
  // Statement, column and field are all valid, leaving the nil pointer as the one reason for
  // refusal.
  call->AddRaw(NilPointer());
  EXPECT_EQ(call->Run(host::kODBC_SQLColAttribute), kBadPointer);
  EXPECT_EQ(TraceCalls(Trace()), 0);
}

}  // namespace
