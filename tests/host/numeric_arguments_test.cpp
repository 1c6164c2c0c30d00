// Every setter and getter that takes or gives a number through a host variable, with every
// numeric host kind at its limits: a number goes to the driver as itself, at the width of its
// argument, or is refused; an answer lands as the number it is whatever the variable held.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace {

// The module's own result for a number it refuses, told apart from the driver's SQL_SUCCESS or
// SQL_ERROR.
constexpr int32_t kNumberOutOfRange = 11019;
// One result column and one parameter marker, so column 1 and descriptor record 1 both exist for
// the tests below.
constexpr char kQuery[] = "SELECT a FROM t WHERE a > ?";

struct Limit {
  const char* label;
  PA_Variable value;
  double number;  // what it stands for; NaN for NaN
};

// Both tests walk this list. Its longint limits are exact as doubles, so answers can be compared
// with EXPECT_EQ without a tolerance.
std::vector<Limit> Limits() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"longint 0", host::LongintValue(0), 0},
      {"longint -1", host::LongintValue(-1), -1},
      {"longint 2^31-1", host::LongintValue(INT32_MAX), INT32_MAX},
      {"longint -2^31", host::LongintValue(INT32_MIN), INT32_MIN},
      {"real 0", host::RealValue(0), 0},
      {"real -1", host::RealValue(-1), -1},
      {"real 2^31-1", host::RealValue(INT32_MAX), INT32_MAX},
      {"real -2^31", host::RealValue(INT32_MIN), INT32_MIN},
      {"real 1.5", host::RealValue(1.5), 1.5},
      {"real 1e300", host::RealValue(1e300), 1e300},
      {"real NaN", host::RealValue(nan), nan},
      {"boolean false", host::BooleanValue(false), 0},
      {"boolean true", host::BooleanValue(true), 1},
  };
}

class NumericArguments : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // The table has to exist before the query that names it is prepared.
    Plain().Exec("CREATE TABLE t (a INTEGER)");
    stmt_ = AllocStmt();
    ASSERT_EQ(Prepare(stmt_, kQuery), SQL_SUCCESS);
  }
  void TearDown() override {
    // The sandbox's connection goes back to committing each statement.
    SetVar("on", host::LongintValue(SQL_AUTOCOMMIT_ON));
    Run(host::kODBC_SQLSetConnectAttr, {Conn(), SQL_ATTR_AUTOCOMMIT}, "on");
    StatementTest::TearDown();
  }
  int32_t Run(int32_t selector, std::initializer_list<int32_t> longs, const std::string& name,
              const std::string& indicator = "") {
    auto call = Call();
    for (int32_t value : longs) call->AddLong(value);
    call->AddRaw(PointerTo(name));
    // An empty indicator adds no argument at all, not a nil pointer, so the command gets one
    // pointer fewer.
    if (!indicator.empty()) call->AddRaw(PointerTo(indicator));
    return call->Run(selector);
  }
  // A plain statement prepared as the module's, for the references.
  template <typename Ask>
  auto OnPlainStatement(Ask ask) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &stmt);
    // SQLPrepare takes a non-const pointer, hence the copy; SQL_NTS relies on the terminator that
    // std::string keeps after its characters.
    std::string sql = kQuery;
    SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    // The statement is freed right after this call, so the answer must be a plain value, not the
    // handle or anything that belongs to it.
    auto answer = ask(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return answer;
  }
  // The module's number for the statement, as commands take it, not an ODBC handle.
  int32_t stmt_ = 0;
};

INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(NumericArguments);

TEST_P(NumericArguments, ASetterSendsTheNumberAtItsArgumentsWidthOrRefusesIt) {
  const struct {
    const char* label;
    int32_t setter;
    int32_t getter;
    // The same parameters serve the setter and its getter.
    std::vector<int32_t> head;  // the parameters before the variable
    // Both bounds are inclusive. As a double the unsigned 64-bit maximum rounds up to 2^64, which
    // decides no case here: 1e300 lies far above it and the other numbers far below.
    double lowest;
    double highest;
    bool onOrOff;  // the driver reads only 0 and 1; other numbers are its to interpret
  } setters[] = {
      {"statement MAX_ROWS", host::kODBC_SQLSetStmtAttr, host::kODBC_SQLGetStmtAttr,
       {stmt_, SQL_ATTR_MAX_ROWS}, 0, 18446744073709551615.0, false},
      {"connection AUTOCOMMIT", host::kODBC_SQLSetConnectAttr, host::kODBC_SQLGetConnectAttr,
       {Conn(), SQL_ATTR_AUTOCOMMIT}, 0, 4294967295.0, true},
      {"descriptor TYPE", host::kODBC_SQLSetDescField, host::kODBC_SQLGetDescField,
       {stmt_, 1, SQL_DESC_TYPE}, -32768, 32767, false},
  };
  for (const auto& setter : setters) {
    for (const Limit& limit : Limits()) {
      const std::string label = std::string(setter.label) + ", " + limit.label;
      SetVar("value", limit.value);
      auto set = Call();
      for (int32_t value : setter.head) set->AddLong(value);
      set->AddRaw(PointerTo("value"));
      const int32_t rc = set->Run(setter.setter);
      // Only a whole, finite number within the bounds fits. 1.5 fails because trunc gives 1; 1e300
      // is whole but above every highest; -1 fits the signed 16-bit TYPE and neither of the
      // unsigned attributes; 2^31-1 fits those two but not TYPE. The booleans count as 0 and 1.
      const bool fits = std::isfinite(limit.number) && limit.number == std::trunc(limit.number) &&
                        limit.number >= setter.lowest && limit.number <= setter.highest;
      if (!fits) {
        EXPECT_EQ(rc, kNumberOutOfRange) << label;
        continue;
      }
      EXPECT_NE(rc, kNumberOutOfRange) << label;
      if (rc != SQL_SUCCESS) continue;  // the driver's own refusal or substitution
      // No limit equals -77, so a getter that writes nothing cannot pass the comparison below.
      SetVar("got", host::RealValue(-77));
      auto get = Call();
      for (int32_t value : setter.head) get->AddLong(value);
      get->AddRaw(PointerTo("got"));
      EXPECT_EQ(get->Run(setter.getter), SQL_SUCCESS) << label;
      const double got = host::RealOf(Var("got"));
      if (!setter.onOrOff || limit.number == 0 || limit.number == 1) {
        EXPECT_EQ(got, limit.number) << label;
      }
    }
  }
}

TEST_P(NumericArguments, AGetterGivesTheNumberWhateverTheVariableHeld) {
  SetVar("seven", host::LongintValue(7));
  // 7 is not among the limits, so a longint or real left untouched by the getter shows up as a
  // mismatch.
  ASSERT_EQ(Run(host::kODBC_SQLSetStmtAttr, {stmt_, SQL_ATTR_MAX_ROWS}, "seven"), SQL_SUCCESS);
  // Each reference buffer has the width ODBC defines for its item. This one comes from the plain
  // connection, so that connection and the module's must be in the same commit mode.
  SQLUINTEGER autocommit = 0;
  SQLGetConnectAttr(Plain().Connection(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
  SQLUSMALLINT activities = 0;
  SQLGetInfo(Plain().Connection(), SQL_MAX_CONCURRENT_ACTIVITIES, &activities, 0, nullptr);
  // Not every driver answers it: then the module's answer is the driver's refusal.
  SQLRETURN countAnswer = SQL_ERROR;
  // The lambda returns the count, and the driver's return code leaves through the captured
  // reference; both must be known before the table below copies them.
  const SQLSMALLINT count = OnPlainStatement([&countAnswer](SQLHSTMT stmt) {
    SQLHDESC ipd = SQL_NULL_HDESC;
    SQLGetStmtAttr(stmt, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
    SQLSMALLINT fields = -1;
    // The count is a header field, hence record 0 here and in the table's entry.
    countAnswer = SQLGetDescField(ipd, 0, SQL_DESC_COUNT, &fields, 0, nullptr);
    return fields;
  });
  const SQLLEN type = OnPlainStatement([](SQLHSTMT stmt) {
    SQLLEN number = 0;
    SQLColAttribute(stmt, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, &number);
    return number;
  });
  const struct {
    const char* label;
    int32_t getter;
    std::vector<int32_t> head;
    double expected;
    // Only the descriptor COUNT entry overrides this default, since its driver may refuse.
    SQLRETURN answer = SQL_SUCCESS;  // the driver's, through plain ODBC
  } getters[] = {
      {"statement MAX_ROWS", host::kODBC_SQLGetStmtAttr, {stmt_, SQL_ATTR_MAX_ROWS}, 7},
      {"connection AUTOCOMMIT", host::kODBC_SQLGetConnectAttr, {Conn(), SQL_ATTR_AUTOCOMMIT},
       static_cast<double>(autocommit)},
      {"information", host::kODBC_SQLGetInfo, {Conn(), SQL_MAX_CONCURRENT_ACTIVITIES},
       static_cast<double>(activities)},
      {"descriptor COUNT", host::kODBC_SQLGetDescField, {stmt_, 0, SQL_DESC_COUNT},
       static_cast<double>(count), countAnswer},
      {"column TYPE", host::kODBC_SQLColAttribute, {stmt_, 1, SQL_DESC_TYPE},
       static_cast<double>(type)},
  };
  for (const auto& getter : getters) {
    for (const Limit& limit : Limits()) {
      const std::string label = std::string(getter.label) + ", " + limit.label;
      // Set anew for each call, so no earlier answer can pass for this one.
      SetVar("got", limit.value);
      auto call = Call();
      for (int32_t value : getter.head) call->AddLong(value);
      call->AddRaw(PointerTo("got"));
      const int32_t rc = call->Run(getter.getter);
      // Only success or failure is compared, so SQL_SUCCESS_WITH_INFO agrees with SQL_SUCCESS.
      EXPECT_EQ(SQL_SUCCEEDED(rc), SQL_SUCCEEDED(getter.answer)) << label;
      // After a refusal there is no number to expect; count may still be its initial -1.
      if (!SQL_SUCCEEDED(getter.answer)) continue;
      const PA_Variable got = Var("got");
      // The kind is read after the call, so the number is checked in whichever kind it landed. A
      // boolean can only tell zero from the rest: 7 must read as true.
      switch (host::KindOf(got)) {
        case kindLongint: EXPECT_EQ(host::LongintOf(got), getter.expected) << label; break;
        case kindReal: EXPECT_EQ(host::RealOf(got), getter.expected) << label; break;
        default: EXPECT_EQ(host::BooleanOf(got), getter.expected != 0) << label; break;
      }
    }
  }
}

}  // namespace
