// Bind objects and a statement's binding lists, on host variables, arrays and fields of the
// emulated host, in interpreted and compiled databases.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "arrays.h"
#include "binding/bind_base.h"
#include "binding/bind_param.h"
#include "binding/bind_var.h"
#include "binding/converted_target.h"
#include "binding/statement_bindings.h"
#include "bridge_fixture.h"
#include "errors/error_codes.h"
#include "errors/error_reporter.h"
#include "errors/last_error.h"
#include "hostapi/pointers.h"
#include "pointers.h"
#include "table_store.h"
#include "values.h"
#include "variable_store.h"

namespace {

constexpr int16_t kTable = 3;
constexpr int16_t kLongField = 1;

// The bool parameter picks the database mode, false for interpreted and true for compiled, so each
// TEST_P body below runs once in each and has to hold in both.
class Binding : public BridgeTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base SetUp comes first because it creates the emulated host that Host() dereferences. The
  // mode and the longint field are then set on that new host, so nothing declared by one test is
  // there for the next.
  void SetUp() override {
    BridgeTest::SetUp();
    Host().Variables().SetCompiled(GetParam());
    Host().Tables().AddField(kTable, kLongField, fieldLongint);
    Pending();  // nothing from an earlier test in this process
  }
  void Set(const std::string& name, const PA_Variable& value) { Host().Variables().Set(name, value); }
  PA_Variable Get(const std::string& name) { return Host().Variables().Get(name); }
  // The pending plug-in error, which is cleared as a command's end clears it.
  static int32_t Pending() {
    // The code has to be read before TriggerError runs, as that call leaves no error pending. A
    // second Pending() in a row therefore gives 0, and each expectation sees only the error raised
    // since the last one.
    const int32_t code = LastErrorCode();
    int32_t ignored = 0;
    PluginBlock drain{nullptr, &ignored, nullptr};
    TriggerError(&drain, 0);
    return code;
  }
  PointerBlock Var(const std::string& name) { return host::VariablePointer(name); }
};

// The generator turns the parameter into a readable suffix, so a failure is listed as
// Modes/Binding.<test>/Compiled or /Interpreted instead of /1 or /0.
INSTANTIATE_TEST_SUITE_P(Modes, Binding, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Compiled" : "Interpreted"; });

// When several arguments are wrong at once, only one code is reported, and the order of the checks
// decides which. Callers see that code, so reordering the checks changes behaviour even though the
// same calls still fail.
TEST_P(Binding, FactoriesReportTheFirstFaultOfValuePointerThenIndicatorThenType) {
  Set("n", host::LongintValue(1));
  Set("r", host::RealValue(1.5));
  Set("ind", host::LongintValue(0));
  PointerBlock n = Var("n"), r = Var("r"), ind = Var("ind"), undeclared = Var("nothing");
  PointerBlock table = host::TablePointer(kTable), field = host::FieldPointer(kTable, kLongField);
  // Type 9 is itself out of range, so the rows that use it and expect a pointer or indicator code
  // show that the type is checked last. The undeclared value is paired with a real indicator for
  // the same reason: the value's fault must win over the indicator's. Valid types are 0, 1 and 2.
  const struct {
    const char* what;
    PointerBlock* value;
    PointerBlock* indicator;
    int32_t type;
    int32_t code;  // 0: a binding is built
  } cases[] = {
      {"nil value", nullptr, &ind, 9, kErrBadPointer},
      {"table value", &table, nullptr, 9, kErrBadPointer},
      {"undeclared value", &undeclared, &r, 9, kErrUndeclaredVariable},
      {"undeclared indicator", &n, &undeclared, 9, kErrUndeclaredVariable},
      {"real indicator", &n, &r, 9, kErrIndicatorKind},
      {"field indicator", &n, &field, 9, kErrExpectingVariable},
      {"type -1", &n, &ind, -1, kErrParamType},
      {"type 3", &n, nullptr, 3, kErrParamType},
      {"type 4", &n, &table, 4, kErrParamType},
      {"table indicator means none", &n, &table, 0, 0},
      {"nil indicator", &field, nullptr, 2, 0},
      {"longint indicator", &n, &ind, 1, 0},
  };
  for (const auto& c : cases) {
    const bool built = BindParam::NewBindParam(c.value, c.indicator, c.type, 1) != nullptr;
    EXPECT_EQ(built, c.code == 0) << c.what;
    EXPECT_EQ(Pending(), c.code) << c.what;
    if (c.type < 0 || c.type > 2) continue;
    // The other factories check the pointers alike.
    EXPECT_EQ(BindBase::NewBindBase(c.value, c.indicator) != nullptr, c.code == 0) << c.what;
    EXPECT_EQ(Pending(), c.code) << c.what;
  }
  // The message goes with the code, exactly as written.
  EXPECT_EQ(BindVar::NewBindVar(&table, nullptr, 1), nullptr);
  // The text is compared while the error is still pending. The Pending() after it then clears the
  // error, which lives in the process and not in the fixture.
  EXPECT_STREQ(LastErrorText(), "The pointer is a bad reference");
  Pending();
}

// The row count comes from the variable: an array gives one row per element, while an empty array
// still gets one row so that a single value has somewhere to land.
TEST_P(Binding, BuffersHaveAnEntryPerRowAndRoomForTheWidestSingleAnswer) {
  Set("none", host::NewArray(Handles(), kindArrayLongint, 0));
  Set("ten", host::NewArray(Handles(), kindArrayLongint, 10));
  Set("flag", host::BooleanValue(true));
  // The first string fills element zero, which is not a row, so four strings make an array of
  // three rows.
  Set("texts", host::TextArray(Host(), {"", "a", "b", "c"}));
  PointerBlock none = Var("none"), ten = Var("ten"), flag = Var("flag"), texts = Var("texts");
  // The minimum sizes are per row times rows: ten longints need 10 * 8 = 80 bytes although a host
  // longint has 4, and three texts need 3 * 16000 = 48000.
  const struct {
    const char* label;
    PointerBlock* pointer;
    int32_t rows;
    long atLeast;
  } cases[] = {{"longint", &none, 1, 16},
               {"longint array of 10", &ten, 10, 80},
               {"boolean", &flag, 1, 16},
               {"text array of 3", &texts, 3, 3 * 16000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto binding = BindVar::NewBindVar(c.pointer, nullptr, 1);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->RowCount(), c.rows);
    EXPECT_GE(binding->BufferSize(), c.atLeast);
    // The driver writes an SQLLEN answer (8 bytes) into even a boolean's buffer.
    SQLLEN wide = -1;
    std::memcpy(binding->GetBufferPointer(), &wide, sizeof wide);
    // Indicators start at zero, and the 8-byte write just made into the value buffer must not have
    // spilled into them.
    for (int32_t row = 0; row < c.rows; ++row) EXPECT_EQ(binding->Indicators()[row], 0);
  }
}

// The same longint is bound as a parameter and as a column. The parameter picks its C type from
// the SQL type passed in, while the column ignores that argument and answers SQL_C_SLONG, the type
// of its variable.
TEST_P(Binding, ParameterCTypesFollowTheDeclaredSqlTypeAndColumnsTheirOwn) {
  Set("n", host::LongintValue(1));
  PointerBlock n = Var("n");
  auto param = BindParam::NewBindParam(&n, nullptr, BindParam::kInput, 1);
  auto column = BindVar::NewBindVar(&n, nullptr, 1);
  ASSERT_TRUE(param && column);
  const struct {
    int16_t sqlType, cType;
  } cases[] = {
      {0, SQL_C_SLONG},   {SQL_CHAR, SQL_C_CHAR},        {SQL_VARCHAR, SQL_C_CHAR},
      {SQL_LONGVARCHAR, SQL_C_CHAR},                      {SQL_NUMERIC, SQL_C_DOUBLE},
      {SQL_DECIMAL, SQL_C_DOUBLE},                        {SQL_FLOAT, SQL_C_DOUBLE},
      {SQL_REAL, SQL_C_DOUBLE},                           {SQL_DOUBLE, SQL_C_DOUBLE},
      {10, SQL_C_DOUBLE}, {SQL_INTEGER, SQL_C_SLONG},     {SQL_SMALLINT, SQL_C_SLONG},
      {SQL_TINYINT, SQL_C_SLONG},                         {SQL_BIGINT, SQL_C_SLONG},
      {11, SQL_C_TYPE_TIME},                              {SQL_TYPE_TIME, SQL_C_TYPE_TIME},
      {SQL_TYPE_TIMESTAMP, SQL_C_TYPE_TIME},              {SQL_TYPE_DATE, SQL_C_TYPE_DATE},
      {SQL_BIT, SQL_C_BIT},                               {SQL_BINARY, SQL_C_BINARY},
      {SQL_VARBINARY, SQL_C_BINARY},                      {SQL_LONGVARBINARY, SQL_C_BINARY},
      {9, 0},             {SQL_WVARCHAR, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(param->GetCType(c.sqlType), c.cType) << c.sqlType;
    EXPECT_EQ(column->GetCType(c.sqlType), SQL_C_SLONG) << c.sqlType;
  }
  // The binding's numbers are not ODBC's and must be translated: 1 means input-output here, while
  // SQL_PARAM_INPUT is 1 in ODBC.
  const struct {
    int32_t type;
    SQLSMALLINT odbc;
  } directions[] = {{0, SQL_PARAM_INPUT}, {1, SQL_PARAM_INPUT_OUTPUT}, {2, SQL_PARAM_OUTPUT}};
  for (const auto& d : directions)
    EXPECT_EQ(BindParam::NewBindParam(&n, nullptr, d.type, 1)->OdbcParamType(SQL_C_SLONG), d.odbc);
}

// UpdateBuffer carries the variable to the driver's buffer and UpdateVar carries the buffer back.
// Type 0 allows only the first, type 2 only the second, and type 1 both.
TEST_P(Binding, ParameterTypesFilterTheDirectionsAValueMoves) {
  // The pointer refers to the variable by name, so it can be taken before the variable has a value
  // and still sees each later Set.
  PointerBlock n = Var("n");
  for (int32_t type : {0, 1, 2}) {
    Set("n", host::LongintValue(7));
    auto param = BindParam::NewBindParam(&n, nullptr, type, 1);
    ASSERT_NE(param, nullptr);
    int32_t sent = 0;
    param->UpdateBuffer();
    std::memcpy(&sent, param->GetBufferPointer(), sizeof sent);
    // An output parameter's buffer keeps its initial zero because UpdateBuffer must not copy the 7
    // into it.
    EXPECT_EQ(sent, type == BindParam::kOutput ? 0 : 7) << type;
    const int32_t fromDriver = 42;
    // Writing into the buffer directly stands in for the driver's answer. Only an input parameter
    // then leaves the variable at 7; the others bring back 42.
    std::memcpy(param->GetBufferPointer(), &fromDriver, sizeof fromDriver);
    param->UpdateVar();
    EXPECT_EQ(host::LongintOf(Get("n")), type == BindParam::kInput ? 7 : 42) << type;
  }
}

TEST_P(Binding, LengthsKeptForColumnsAndComputedAnewForParametersWithoutIndicator) {
  Set("s", host::TextValue(Handles(), "hello"));
  PointerBlock s = Var("s");
  auto column = BindVar::NewBindVar(&s, nullptr, 1);
  auto param = BindParam::NewBindParam(&s, nullptr, BindParam::kInput, 1);
  ASSERT_TRUE(column && param);
  // Both indicators are still 0 here, so the first refresh computes a length for the column as
  // well as for the parameter.
  column->UpdateBuffer();
  param->UpdateBuffer();
  EXPECT_EQ(column->Indicators()[0], 5);
  EXPECT_EQ(param->Indicators()[0], 5);
  // A fetched length stays with a column for a positioned update; a parameter sends what the
  // variable holds now.
  column->Indicators()[0] = 3;
  Set("s", host::TextValue(Handles(), "hello, world"));
  column->UpdateBuffer();
  param->UpdateBuffer();
  EXPECT_EQ(column->Indicators()[0], 3);
  EXPECT_EQ(param->Indicators()[0], 12);
  // A shorter text must shrink the length too, from 12 to 3; a stale 12 would send leftover
  // characters of the earlier value.
  Set("s", host::TextValue(Handles(), "abc"));
  param->UpdateBuffer();
  EXPECT_EQ(param->Indicators()[0], 3);
  EXPECT_EQ(std::string(static_cast<char*>(param->GetBufferPointer()), 3), "abc");
}

TEST_P(Binding, AHostIndicatorReachesTheDriversWideEntriesAndComesBack) {
  Set("v", host::TextValue(Handles(), "x"));
  // The first item is element zero, so row 0 reads the second one, -1. The array starts with three
  // real elements.
  Set("ind", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, -1, 0, SQL_NTS}));
  PointerBlock v = Var("v"), ind = Var("ind");
  auto param = BindParam::NewBindParam(&v, &ind, BindParam::kInputOutput, 1);
  ASSERT_NE(param, nullptr);
  param->UpdateBuffer();
  // The host's entries stand (an entry of 0 is computed); the scalar value fills row 0 only.
  EXPECT_EQ(param->RowCount(), 1);
  // The host's 32-bit -1 must be widened with its sign. Copied as raw bytes into a wider entry it
  // could read as 4294967295, a huge length instead of SQL_NULL_DATA.
  EXPECT_EQ(param->Indicators()[0], SQLLEN{-1});
  param->Indicators()[0] = SQL_NULL_DATA;
  param->UpdateVar();
  const PA_Variable back = Get("ind");
  // The row coming back is added after the three existing elements, so its -1 is found in element
  // 4.
  ASSERT_EQ(PA_GetArrayNbElements(back), 4);
  EXPECT_EQ(host::ElementOf<int32_t>(back, 4), -1);
}

// A driver reads as many bytes as the indicator announces, so a length of 100000 for a smaller
// buffer would make it read past the end. The length is cut to the buffer's size.
TEST_P(Binding, AnIndicatorNeverAnnouncesMoreBytesThanTheBufferHolds) {
  Set("s", host::StringValue("short"));
  Set("ind", host::LongintValue(100000));
  PointerBlock s = Var("s"), ind = Var("ind");
  auto param = BindParam::NewBindParam(&s, &ind, BindParam::kInput, 1);
  ASSERT_NE(param, nullptr);
  param->UpdateBuffer();
  EXPECT_EQ(param->Indicators()[0], static_cast<SQLLEN>(param->BufferSize()));
  // Special words stay what the program said.
  for (int32_t word : {SQL_NULL_DATA, SQL_NTS, SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(100000)}) {
    // These words are negative, and the cap must apply to real lengths only.
    // SQL_LEN_DATA_AT_EXEC(100000), for example, is -100000 - 100 = -100100 and has to arrive
    // unchanged.
    Set("ind", host::LongintValue(word));
    param->UpdateBuffer();
    EXPECT_EQ(param->Indicators()[0], SQLLEN{word});
  }
}

// A binding that leaves a list is returned to the caller instead of being destroyed inside it,
// because the driver may still write to its buffer until the column is rebound or released.
TEST_P(Binding, ListsReplaceByNumberAndHandBackWhatTheDriverMayStillHold) {
  Set("n", host::LongintValue(1));
  PointerBlock n = Var("n");
  StatementBindings lists;
  // All these bindings share one variable and differ only in their number, which is the key the
  // list replaces and unbinds by.
  auto make = [&](int32_t number) { return BindVar::NewBindVar(&n, nullptr, number); };
  EXPECT_EQ(lists.AddBindVar(make(3)), nullptr);
  EXPECT_EQ(lists.AddBindVar(make(1)), nullptr);
  auto first3 = make(3);
  void* first3Buffer = nullptr;
  {
    auto displaced = lists.AddBindVar(std::move(first3));
    ASSERT_NE(displaced, nullptr);
    EXPECT_EQ(displaced->Number(), 3);
  }
  // Column 3 moved to the end: 1, then 3.
  first3Buffer = lists.Unbind(3)->GetBufferPointer();
  EXPECT_NE(first3Buffer, nullptr);
  // A second Unbind finds nothing, which shows that the earlier column 3 was really replaced and
  // not kept beside the newer one. Number 7 was never added.
  EXPECT_EQ(lists.Unbind(3), nullptr);
  EXPECT_EQ(lists.Unbind(7), nullptr);
  EXPECT_NE(lists.Unbind(1), nullptr);

  for (int32_t column : {0, 2, 5}) lists.AddBindVar(make(column));
  // With false, the drop spares column 0, which ODBC reserves for bookmarks, and removes 2 and 5.
  lists.DropBindVar(false);
  EXPECT_EQ(lists.Unbind(2), nullptr);
  EXPECT_EQ(lists.Unbind(5), nullptr);
  EXPECT_NE(lists.Unbind(0), nullptr);

  // A token is found among columns first, then parameters; stmtBinds are not searched.
  auto column = make(1);
  auto param = BindParam::NewBindParam(&n, nullptr, 0, 1);
  auto attribute = ConvertedTarget::NewConvertedTarget(&n, SQL_ATTR_ROWS_FETCHED_PTR,
                                                      ConvertedTarget::kCount,
                                                      ConvertedTarget::kDriverWrites, 1);
  // The buffer addresses are taken before the bindings are moved into the lists, since the local
  // pointers are empty afterwards. The addresses stay valid because the lists now own the same
  // objects.
  void* paramBuffer = param->GetBufferPointer();
  void* attributeBuffer = attribute->GetBufferPointer();
  lists.AddBindVar(std::move(column));
  lists.AddParam(std::move(param));
  lists.AddStmtBind(std::move(attribute));
  EXPECT_EQ(lists.FindStmtBind(SQL_ATTR_ROWS_FETCHED_PTR)->GetBufferPointer(), attributeBuffer);
  // Starting from a table pointer makes a successful lookup visible: its kind has to change to a
  // variable.
  PointerBlock found = host::TablePointer(1);
  PointerBlock* target = &found;
  EXPECT_TRUE(lists.LookupVarPointer(paramBuffer, target));
  EXPECT_EQ(PA_GetPointerKind(&found), kPointerVariable);
  char name[40];
  PA_GetPointerName(&found, name, sizeof name);
  EXPECT_STREQ(name, "n");
  PointerBlock untouched = host::TablePointer(1);
  target = &untouched;
  // The attribute's buffer is known to FindStmtBind but not to this lookup. A failed lookup, also
  // for a null token, must leave the caller's pointer as it was.
  EXPECT_FALSE(lists.LookupVarPointer(attributeBuffer, target));
  EXPECT_FALSE(lists.LookupVarPointer(nullptr, target));
  EXPECT_EQ(PA_GetPointerKind(&untouched), kPointerTable);
}

TEST_P(Binding, ARefreshStopsAtTheFirstBindingThatFails) {
  Set("a", host::LongintValue(0));
  // A picture array takes no rows from the driver: its transfer always fails.
  Set("b", host::NewArray(Handles(), kindArrayPicture, 0));
  Set("c", host::LongintValue(0));
  PointerBlock a = Var("a"), b = Var("b"), c = Var("c");
  StatementBindings lists;
  // Each buffer is given a 5 as if the driver had fetched it. The bindings are added in column
  // order, which is the order in which the refresh visits them.
  for (auto [pointer, column] : {std::pair{&a, 1}, std::pair{&b, 2}, std::pair{&c, 3}}) {
    auto binding = BindVar::NewBindVar(pointer, nullptr, column);
    const int32_t row = 5;
    std::memcpy(binding->GetBufferPointer(), &row, sizeof row);
    lists.AddBindVar(std::move(binding));
  }
  // b fails, so c keeps its value for this cycle.
  EXPECT_NE(lists.UpdateBindVar(), 0);
  // There is no rollback: a was transferred before b failed and keeps its new value.
  EXPECT_EQ(host::LongintOf(Get("a")), 5);
  EXPECT_EQ(host::LongintOf(Get("c")), 0);
  // With b gone the refresh reaches c, whose buffer still holds the 5 from the cycle that stopped
  // early.
  lists.Unbind(2);
  EXPECT_EQ(lists.UpdateBindVar(), 0);
  EXPECT_EQ(host::LongintOf(Get("c")), 5);
  EXPECT_EQ(lists.UpdateParamIn(), 0);  // an empty list refreshes nothing and succeeds
}

}  // namespace
