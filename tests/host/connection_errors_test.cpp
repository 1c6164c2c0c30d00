// How the connection and environment commands report: the result, and the program's error
// handler (run for SQL_ERROR and for plug-in errors) or, without one, an alert for plug-in
// errors. Through the shipped module, on every driver.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "method_registry.h"
#include "driver_fixture.h"
#include "values.h"

namespace {

using Report = std::pair<int32_t, std::string>;  // what the handler received: code, message

// Compared whole, both with the message the handler receives and with the alert text, so the two
// ways of reporting must use the same wording.
const char* const kBadID = "Bad Statement/Connection ID";

// One command and all it may report. The same case runs under both tests, so `handled` and
// `alerts` describe two separate runs; where both are empty, the command must stay silent either
// way.
struct Case {
  const char* name;
  // Nothing runs until the test calls this, after it has cleared the old reports. Connections a
  // case opens are allocated inside the call, so a stray report from that step would fail the case
  // too.
  std::function<int32_t()> run;
  int32_t result;
  std::vector<Report> handled;      // with the handler set
  std::vector<std::string> alerts;  // with none
};

class ErrorReportingTest : public DriverTest {
 protected:
  // A fatal failure or skip in the base SetUp only returns from that function, so it is checked
  // here before the host is used.
  void SetUp() override {
    DriverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This only makes the method known to the host. The plug-in calls it once SetHandler has
    // passed its name, which lets a test without a handler check that `handled_` stays empty.
    Host().Methods().Add("OnODBCError", [this](const std::vector<PA_Variable>& parameters) {
      // EXPECT, because ASSERT needs a function returning void; the `if` below then keeps the
      // indexing within bounds.
      EXPECT_EQ(parameters.size(), 2u);
      if (parameters.size() == 2)
        handled_.emplace_back(host::LongintOf(parameters[0]), host::StringOf(parameters[1]));
      return host::UndefinedValue();
    });
  }
  void SetHandler(const std::string& name) {
    auto call = Call();
    call->AddString(name);
    call->Run(host::kODBC_SetErrorHandler);
  }
  int32_t NativeSql(int32_t id, const std::string& sql) {
    auto call = Call();
    call->AddLong(id);
    call->AddText(sql);
    call->AddEmptyText();
    return call->Run(host::kODBC_SQLNativeSql);
  }
  int32_t DataSources(int32_t direction) {
    auto call = Call();
    call->AddLong(direction);
    call->AddEmptyText();
    call->AddEmptyText();
    return call->Run(host::kODBC_SQLDataSources);
  }
  int32_t SetEnvAttr(int32_t attribute, int32_t value) {
    auto call = Call();
    call->AddLong(attribute);
    call->AddLong(value);
    return call->Run(host::kODBC_SQLSetEnvAttr);
  }
  // Returns the command's result code, not the version, which would land in the second parameter
  // and is dropped here.
  int32_t GetOdbcVersion() {
    auto call = Call();
    call->AddLong(SQL_ATTR_ODBC_VERSION);
    call->AddLong(0);
    return call->Run(host::kODBC_SQLGetEnvAttr);
  }

  // ODBC errors reach the handler as SQL_ERROR with an empty message, plug-in errors with their
  // own code and text. The ID alone does not decide which: 10999 gives 11003 from Connect but a
  // silent SQL_INVALID_HANDLE from EndTran.
  std::vector<Case> Cases() {
    return {
        {"driver manager error",
         [this] { return Connect(AllocConnect(), "NoSuchSource"); },
         SQL_ERROR,
         {{SQL_ERROR, ""}},
         {}},
        {"driver error",
         [this] { return Disconnect(AllocConnect()); },
         SQL_ERROR,
         {{SQL_ERROR, ""}},
         {}},
        {"unregistered ID", [this] { return Connect(10999); }, 11003, {{11003, kBadID}}, {kBadID}},
        {"end of a transaction with ID 0",
         [this] { return EndTran(SQL_HANDLE_ENV, 0); },
         11003,
         {{11003, kBadID}},
         {kBadID}},
        {"success with information",
         [this] { return NativeSql(OpenConnection(), std::string(20000, 'x')); },
         SQL_SUCCESS_WITH_INFO,
         {},
         {}},
        {"no more data",
         [this] {  // past the last of the sandbox's data sources
           int32_t result = DataSources(SQL_FETCH_FIRST);
           // The cap keeps a list that never ends from hanging the test. With 20 sources the first
           // call and 19 more succeed and the twentieth SQL_FETCH_NEXT returns SQL_NO_DATA; with
           // 21 the case would end on SQL_SUCCESS and fail.
           for (int next = 0; next < 20 && result == SQL_SUCCESS; ++next)
             result = DataSources(SQL_FETCH_NEXT);
           return result;
         },
         SQL_NO_DATA,
         {},
         {}},
        {"invalid handle",
         [this] { return EndTran(SQL_HANDLE_DBC, 10999); },
         SQL_INVALID_HANDLE,
         {},
         {}},
        // It reports by itself, and never through the handler or an alert.
        {"invalid environment attribute",
         [this] { return SetEnvAttr(12345, 1); },
         SQL_ERROR,
         {},
         {}},
    };
  }

  // Grows with each handler call, in order, until a test clears it.
  std::vector<Report> handled_;
};

INSTANTIATE_ON_EVERY_DRIVER(ErrorReportingTest);

TEST_P(ErrorReportingTest, WithAHandlerItReceivesTheCodeAndMessageAndNoAlertIsShown) {
  SetHandler("OnODBCError");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    handled_.clear();
    Host().ClearAlerts();
    EXPECT_EQ(c.run(), c.result);
    // The whole list is compared, so an error reported twice fails as well as one not reported.
    EXPECT_EQ(handled_, c.handled);
    EXPECT_TRUE(Host().Alerts().empty());
  }
}

TEST_P(ErrorReportingTest, WithoutAHandlerOnlyPluginErrorsShowAnAlert) {
  // Set, then removed with an empty name: the same as never set.
  SetHandler("OnODBCError");
  SetHandler("");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Host().ClearAlerts();
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(Host().Alerts(), c.alerts);
  }
  // Never cleared in the loop, so a handler call from any of the cases would still show here.
  EXPECT_TRUE(handled_.empty());
}

// A handler that calls commands itself: they do not report the error being handled again.
TEST_P(ErrorReportingTest, CommandsTheHandlerCallsReportOnlyTheirOwnErrors) {
  std::vector<int32_t> nested;
  Host().Methods().Add("Recover", [&](const std::vector<PA_Variable>&) {
    nested.push_back(GetOdbcVersion());
    nested.push_back(SetEnvAttr(12345, 1));
    return host::UndefinedValue();
  });
  SetHandler("Recover");
  EXPECT_EQ(Connect(10999), 11003);
  // Exactly two entries show that the handler ran once: the SQL_ERROR from its own SetEnvAttr did
  // not start it again.
  EXPECT_EQ(nested, (std::vector<int32_t>{SQL_SUCCESS, SQL_ERROR}));
  EXPECT_TRUE(Host().Alerts().empty());
}

// Initialised with -200 only: the plug-in has no ODBC environment, and so reaches no driver.
class NoEnvironmentErrorTest : public ErrorReportingTest {
 protected:
  bool InitialiseOnSetUp() const override { return false; }
  void SetUp() override {
    ErrorReportingTest::SetUp();
    ASSERT_EQ(Host().Initialise(-200), 1632);
  }
};
// One driver's parameters are enough, since none is reached. The tests of the base fixture do not
// run again here: a TEST_P belongs to the fixture it names.
INSTANTIATE_TEST_SUITE_P(Embedded, NoEnvironmentErrorTest,
                         ::testing::ValuesIn(DriverParams({DriverProfiles().front()}, false)),
                         ParamName);

TEST_P(NoEnvironmentErrorTest, TheMissingEnvironmentReachesTheHandler) {
  SetHandler("OnODBCError");
  EXPECT_EQ(GetOdbcVersion(), 11016);
  EXPECT_EQ(handled_, (std::vector<Report>{{11016, "Failed to retrieve environment handle"}}));
  EXPECT_TRUE(Host().Alerts().empty());
}

// Two commands meet the same condition differently: allocation returns SQL_INVALID_HANDLE
// silently, while reading an attribute returns 11016 and, with no handler set, shows an alert. The
// 77 must survive in both output parameters.
TEST_P(NoEnvironmentErrorTest, CommandsReportTheMissingEnvironment) {
  auto alloc = Call();
  alloc->AddLong(77);
  EXPECT_EQ(alloc->Run(host::kODBC_SQLAllocConnect), SQL_INVALID_HANDLE);
  EXPECT_EQ(alloc->Long(1), 77);
  EXPECT_TRUE(Host().Alerts().empty());

  auto get = Call();
  get->AddLong(SQL_ATTR_ODBC_VERSION);
  get->AddLong(77);
  EXPECT_EQ(get->Run(host::kODBC_SQLGetEnvAttr), 11016);
  EXPECT_EQ(get->Long(2), 77);
  EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"Failed to retrieve environment handle"});
}

}  // namespace
