// Host numbers that become narrower ODBC arguments, on every driver: a number that fits goes to
// the driver manager unchanged, one that does not is refused with 11019 before any ODBC call
// (never wrapped: -2 as column 65534 crashed psqlODBC), and nothing crashes either way.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "binding_commands.h"
#include "odbc_trace.h"

namespace {

constexpr int32_t kOutOfRange = 11019;
constexpr char kOutOfRangeText[] = "A number does not fit its ODBC argument";

// One parameter of a command call.
struct Slot {
  enum Kind { kValue, kStatement, kConnection, kLong, kString, kEmptyText, kNumber, kNil } kind;
  int32_t number = 0;
};
const Slot V{Slot::kValue};
const Slot S{Slot::kStatement};
const Slot C{Slot::kConnection};
Slot L(int32_t number) { return {Slot::kLong, number}; }
const Slot Str{Slot::kString};
const Slot Txt{Slot::kEmptyText};
const Slot N{Slot::kNumber};  // a pointer to a longint variable
const Slot Nil{Slot::kNil};

// The argument is not compared: the driver manager refuses before its trace shows the call, or
// unixODBC's trace leaves it out or names it (an information or data type) instead of its number.
constexpr int kNotTraced = INT_MIN;

struct NumberCase {
  const char* label;
  int32_t selector;
  std::vector<Slot> parameters;
  int32_t lowest;
  int32_t highest;
  const char* function;  // as the trace names it
  int position;          // of the argument among the traced ones; from the end when negative
};

constexpr int32_t kS16Low = SHRT_MIN, kS16High = SHRT_MAX, kU16High = USHRT_MAX;
#ifdef ZORVAN_IODBC
constexpr bool kIodbcTrace = true;
#else
constexpr bool kIodbcTrace = false;
#endif

const std::vector<NumberCase>& Cases() {
  static const std::vector<NumberCase> cases = {
      // A bound column stops one below: psqlODBC corrupts its memory binding column 32767.
      {"BindCol column", host::kODBC_SQLBindCol, {S, V, N, Nil}, 0, kS16High - 1, "SQLBindCol", 0},
      {"BindCol column, unbinding", host::kODBC_SQLBindCol, {S, V, Nil, Nil}, 0, kS16High - 1, "",
       kNotTraced},
      {"BindParameter number", host::kODBC_SQLBindParameter,
       {S, V, L(SQL_PARAM_INPUT), L(SQL_INTEGER), L(0), L(0), N, Nil}, 0, kS16High,
       "SQLBindParameter", 0},
      {"BindParameter SQL type", host::kODBC_SQLBindParameter,
       {S, L(1), L(SQL_PARAM_INPUT), V, L(0), L(0), N, Nil}, kS16Low, kS16High,
       "SQLBindParameter", 3},
      {"BindParameter column size", host::kODBC_SQLBindParameter,
       {S, L(1), L(SQL_PARAM_INPUT), L(SQL_VARCHAR), V, L(0), N, Nil}, 0, INT32_MAX,
       "SQLBindParameter", 4},
      {"BindParameter digits", host::kODBC_SQLBindParameter,
       {S, L(1), L(SQL_PARAM_INPUT), L(SQL_NUMERIC), L(10), V, N, Nil}, kS16Low, kS16High,
       "SQLBindParameter", 5},
      {"FetchScroll orientation", host::kODBC_SQLFetchScroll, {S, V, L(0)}, kS16Low, kS16High,
       "SQLFetchScroll", 0},
      {"SetPos row", host::kODBC_SQLSetPos, {S, V, L(SQL_POSITION), L(SQL_LOCK_NO_CHANGE)}, 0,
       kU16High, "SQLSetPos", 0},
      {"SetPos operation", host::kODBC_SQLSetPos, {S, L(1), V, L(SQL_LOCK_NO_CHANGE)}, 0, kU16High,
       "SQLSetPos", 1},
      {"SetPos lock type", host::kODBC_SQLSetPos, {S, L(1), L(SQL_POSITION), V}, 0, kU16High,
       "SQLSetPos", 2},
      {"BulkOperations operation", host::kODBC_SQLBulkOperations, {S, V}, kS16Low, kS16High,
       "SQLBulkOperations", 0},
      {"GetData column", host::kODBC_SQLGetData, {S, V, N, L(0)}, 0, kS16High, "SQLGetData", 0},
      {"DescribeCol column", host::kODBC_SQLDescribeCol, {S, V, Str, L(0), L(0), L(0), L(0)}, 0,
       kS16High, "SQLDescribeCol", 0},
      {"DescribeParam number", host::kODBC_SQLDescribeParam, {S, V, L(0), L(0), L(0), L(0)}, 0,
       kS16High, "SQLDescribeParam", 0},
      {"ColAttribute column", host::kODBC_SQLColAttribute, {S, V, L(SQL_DESC_TYPE), N}, 0,
       kS16High, "SQLColAttribute", 0},
      {"ColAttribute field", host::kODBC_SQLColAttribute, {S, L(1), V, N}, 0, kU16High,
       "SQLColAttribute", 1},
      // Handle types other than 1 to 4 name no handle (11003), so never reach ODBC.
      {"GetDiagRec handle type", host::kODBC_SQLGetDiagRec, {V, S, L(1), Str, L(0), Txt},
       kS16Low, kS16High, "", kNotTraced},
      {"GetDiagRec record", host::kODBC_SQLGetDiagRec, {L(SQL_HANDLE_STMT), S, V, Str, L(0), Txt},
       0, kS16High, "", kNotTraced},
      {"GetDiagField handle type", host::kODBC_SQLGetDiagField,
       {V, S, L(0), L(SQL_DIAG_NUMBER), N, Nil}, kS16Low, kS16High, "", kNotTraced},
      {"GetDiagField record", host::kODBC_SQLGetDiagField,
       {L(SQL_HANDLE_STMT), S, V, L(SQL_DIAG_NUMBER), N, Nil}, 0, kS16High, "", kNotTraced},
      {"GetDiagField identifier", host::kODBC_SQLGetDiagField,
       {L(SQL_HANDLE_STMT), S, L(0), V, N, Nil}, kS16Low, kS16High, "", kNotTraced},
      {"GetDescField record", host::kODBC_SQLGetDescField, {S, V, L(SQL_DESC_COUNT), N}, 0,
       kS16High, "SQLGetDescField", 0},
      {"GetDescField field", host::kODBC_SQLGetDescField, {S, L(1), V, N}, kS16Low, kS16High,
       "SQLGetDescField", 1},
      {"SetDescField record", host::kODBC_SQLSetDescField, {S, V, L(SQL_DESC_COUNT), N}, 0,
       kS16High, "SQLSetDescField", 0},
      {"SetDescField field", host::kODBC_SQLSetDescField, {S, L(1), V, N}, kS16Low, kS16High,
       "SQLSetDescField", 1},
      // The descriptor has no record 0.
      {"GetDescRec record", host::kODBC_SQLGetDescRec,
       {S, V, Str, L(0), L(0), L(0), L(0), L(0), L(0)}, 1, kS16High, "SQLGetDescRec", 0},
      {"DataSources direction", host::kODBC_SQLDataSources, {V, Txt, Txt}, 0, kU16High,
       "", kNotTraced},
      {"Drivers direction", host::kODBC_SQLDrivers, {V, Txt, Txt}, 0, kU16High, "", kNotTraced},
      // Handle types other than the environment's and a connection's go with a null handle.
      {"EndTran handle type", host::kODBC_SQLEndTran, {V, C, L(SQL_COMMIT)}, kS16Low, kS16High,
       "", kNotTraced},
      {"EndTran completion", host::kODBC_SQLEndTran, {L(SQL_HANDLE_DBC), C, V}, kS16Low, kS16High,
       "SQLEndTran", -1},
      {"FreeStmt option", host::kODBC_SQLFreeStmt, {S, V}, 0, kU16High, "SQLFreeStmt", 0},
      {"GetInfo information type", host::kODBC_SQLGetInfo, {C, V, N}, 0, kU16High, "",
       kNotTraced},
      {"GetFunctions function", host::kODBC_SQLGetFunctions, {C, V, N}, 0, kU16High,
       "SQLGetFunctions", 0},
      {"GetTypeInfo data type", host::kODBC_SQLGetTypeInfo, {S, V}, kS16Low, kS16High,
       "", kNotTraced},
      {"Statistics unique", host::kODBC_SQLStatistics, {S, Str, Str, Str, V, L(0)}, 0, kU16High,
       "SQLStatistics", -2},
      {"Statistics reserved", host::kODBC_SQLStatistics, {S, Str, Str, Str, L(0), V}, 0, kU16High,
       "SQLStatistics", -1},
      {"SpecialColumns identifier type", host::kODBC_SQLSpecialColumns,
       {S, V, Str, Str, Str, L(0), L(0)}, 0, kU16High, "SQLSpecialColumns", 0},
      {"SpecialColumns scope", host::kODBC_SQLSpecialColumns,
       {S, L(SQL_BEST_ROWID), Str, Str, Str, V, L(0)}, 0, kU16High, "SQLSpecialColumns", -2},
      {"SpecialColumns nullable", host::kODBC_SQLSpecialColumns,
       {S, L(SQL_BEST_ROWID), Str, Str, Str, L(0), V}, 0, kU16High, "SQLSpecialColumns", -1},
  };
  return cases;
}

// The ends of the range, one beyond each where a longint reaches, and -1.
std::vector<int32_t> ValuesFor(const NumberCase& c) {
  std::vector<int32_t> values = {c.lowest, c.highest, -1};
  if (c.lowest > INT32_MIN) values.push_back(c.lowest - 1);
  if (c.highest < INT32_MAX) values.push_back(c.highest + 1);
  return values;
}

class NumberArguments : public BindingCommands {
 protected:
  int32_t Run(const NumberCase& c, int32_t statementID, int32_t value) {
    auto call = Call();
    for (const Slot& slot : c.parameters) {
      switch (slot.kind) {
        case Slot::kValue: call->AddLong(value); break;
        case Slot::kStatement: call->AddLong(statementID); break;
        case Slot::kConnection: call->AddLong(Conn()); break;
        case Slot::kLong: call->AddLong(slot.number); break;
        case Slot::kString: call->AddString(""); break;
        case Slot::kEmptyText: call->AddEmptyText(); break;
        case Slot::kNumber: call->AddRaw(PointerTo("n")); break;
        case Slot::kNil: call->AddRaw(NilPointer()); break;
      }
    }
    return call->Run(c.selector);
  }
};
INSTANTIATE_ON_EVERY_DRIVER(NumberArguments);

TEST_P(NumberArguments, ANumberThatFitsGoesUnchangedAndOneThatDoesNotIsRefusedBeforeAnyCall) {
  for (const NumberCase& c : Cases()) {
    for (const int32_t value : ValuesFor(c)) {
      const std::string label = std::string(c.label) + " = " + std::to_string(value);
#ifdef ZORVAN_IODBC
      // iODBC's trace formats an unknown handle type's name from a null pointer and faults, so it
      // is given only the numbers the plug-in refuses before any call.
      if (c.selector == host::kODBC_SQLEndTran && c.parameters.front().kind == Slot::kValue &&
          value >= c.lowest && value <= c.highest)
        continue;
#endif
      SetVar("n", host::LongintValue(0));
      // A statement of its own, on which the statement commands have something to describe.
      const int32_t stmt = AllocStmt();
      ASSERT_EQ(Prepare(stmt, "SELECT 1 WHERE 1 = ?"), SQL_SUCCESS) << label;
      Host().ClearAlerts();
      Trace();
      const int32_t result = Run(c, stmt, value);
      const std::string trace = Trace();
      if (value < c.lowest || value > c.highest) {
        EXPECT_EQ(result, kOutOfRange) << label;
        EXPECT_EQ(host::TraceCalls(trace), 0) << label << "\n" << trace;
        EXPECT_EQ(Host().Alerts(), std::vector<std::string>{kOutOfRangeText}) << label;
      } else {
        EXPECT_NE(result, kOutOfRange) << label;
        // iODBC's trace lays some calls' arguments out otherwise (and prints 16-bit ones without
        // their sign): there the table checks the refusals and that nothing faults.
        if (c.position != kNotTraced && !kIodbcTrace) {
          const auto calls = host::TraceArguments(trace, c.function);
          ASSERT_EQ(calls.size(), 1u) << label << "\n" << trace;
          const auto& arguments = calls.front();
          const int count = static_cast<int>(arguments.size());
          const int at = c.position >= 0 ? c.position : count + c.position;
          ASSERT_TRUE(at >= 0 && at < count) << label << "\n" << trace;
          EXPECT_EQ(arguments[at], std::to_string(value)) << label << "\n" << trace;
        }
      }
      FreeStmt(stmt, SQL_DROP);
    }
  }
}

}  // namespace
