// Error state and error handler: RaisePluginError, TriggerError and ODBC_SetErrorHandler,
// driven directly while no command raises an error yet, with the emulated host's methods and
// alerts. The plug-in's own state is used, as the commands use it; each test starts it afresh.
#include <gtest/gtest.h>
#include <sql.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "command_call.h"
#include "commands/commands.h"
#include "errors/error_codes.h"
#include "errors/error_reporter.h"
#include "errors/last_error.h"
#include "method_registry.h"
#include "values.h"

namespace {

// What one run of the handler received.
struct HandlerRun {
  int32_t code;
  std::string message;
  int16_t stringSize;
  int depth;
};

}  // namespace

class ErrorReporter : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // Every test starts from the state at load: no handler, nothing pending.
    ForgetHandlerAndError();
    Host().ClearAlerts();
    Host().Methods().ClearCalls();
  }

  // And leaves it so: a handler left set would run in the next suite's commands.
  void TearDown() override {
    ForgetHandlerAndError();
    BridgeTest::TearDown();
  }

  static void ForgetHandlerAndError() {
    SetErrorMethodID(0);
    int32_t ignored = 0;
    PluginBlock drain{nullptr, &ignored, nullptr};
    TriggerError(&drain, 0);
  }


  // Ends a "command" the way every command ends: TriggerError with its own result slot.
  int32_t EndCommand(int32_t rc) {
    int32_t result = host::kResultNotWritten;
    PluginBlock block{nullptr, &result, nullptr};
    TriggerError(&block, rc);
    return result;
  }
  int32_t FailCommand(int32_t code) {
    RaisePluginError(code);
    return EndCommand(0);
  }

  // ODBC_SetErrorHandler (59) with a method name, as the host calls it.
  int32_t SetHandler(const std::string& name) {
    host::CommandCall call(Host());
    call.AddString(name);
    int32_t result = host::kResultNotWritten;
    PluginBlock block{call.Parameters(), &result, nullptr};
    ODBC_SetErrorHandler(&block);
    return result;
  }

  // A handler method that records what it receives, then runs `body`.
  int32_t AddHandler(const std::string& name, std::function<void()> body = nullptr) {
    return Host().Methods().Add(name, [this, body](const std::vector<PA_Variable>& parameters) {
      EXPECT_EQ(parameters.size(), 2u);
      if (parameters.size() == 2) {
        runs_.push_back({host::LongintOf(parameters[0]), host::StringOf(parameters[1]),
                         host::StringSizeOf(parameters[1]), Host().Methods().Depth()});
      }
      if (body) body();
      return host::UndefinedValue();
    });
  }

  std::vector<HandlerRun> runs_;
};

// ---- the table of the plug-in's own codes ----

TEST_F(ErrorReporter, EveryPluginCodeHasItsMessageExactlyAsWritten) {
  const std::vector<std::pair<int32_t, std::string>> table = {
      {11003, "Bad Statement/Connection ID"},
      {11005, "Impossible to retrieve DESC handle"},
      {11007, "memory allocation failure"},
      {11008, "Zorvan was expecting a variable"},
      {11010, "This variable is not declared"},
      {11011, "The pointer is a bad reference"},
      {11013, "Indicators should be longint or arrays of longint"},
      {11015, "The param type should be input/output/Input-Output"},
      {11016, "Failed to retrieve environment handle"},
      {11017, "The value does not fit its binding"},
      {11018, "More rows than a bound array holds"},
      {11019, "A number does not fit its ODBC argument"},
      {11020, "The plug-in does not support this attribute"},
  };
  for (const auto& row : table) {
    ASSERT_NE(PluginErrorMessage(row.first), nullptr) << row.first;
    EXPECT_EQ(std::string(PluginErrorMessage(row.first)), row.second);
  }
  for (int32_t unused : {0, -1, 11000, 11002, 11004, 11006, 11009, 11012, 11014, 11021})
    EXPECT_EQ(PluginErrorMessage(unused), nullptr) << unused;
}

TEST_F(ErrorReporter, EveryPluginErrorWithoutAHandlerShowsItsMessageOnce) {
  for (int32_t code : {11003, 11005, 11007, 11008, 11010, 11011, 11013, 11015, 11016}) {
    Host().ClearAlerts();
    EXPECT_EQ(FailCommand(code), code);
    ASSERT_EQ(Host().Alerts().size(), 1u) << code;
    EXPECT_EQ(Host().Alerts()[0], PluginErrorMessage(code));
  }
}

// ---- RaisePluginError and the pending state ----

TEST_F(ErrorReporter, TheFirstErrorOfACommandWins) {
  RaisePluginError(kErrBadID);
  RaisePluginError(kErrMemory);
  RaisePluginError(kErrBadPointer, "another text");
  EXPECT_EQ(LastErrorCode(), kErrBadID);
  EXPECT_STREQ(LastErrorText(), "Bad Statement/Connection ID");
  EXPECT_EQ(EndCommand(0), kErrBadID);
  ASSERT_EQ(Host().Alerts().size(), 1u);
  EXPECT_EQ(Host().Alerts()[0], "Bad Statement/Connection ID");
  // Cleared: the next command starts with nothing pending.
  EXPECT_EQ(LastErrorCode(), 0);
  EXPECT_STREQ(LastErrorText(), "");
  EXPECT_EQ(FailCommand(kErrMemory), kErrMemory);
  EXPECT_EQ(Host().Alerts().back(), "memory allocation failure");
}

TEST_F(ErrorReporter, APendingErrorIsTheResultWhateverTheReturnCode) {
  RaisePluginError(kErrBadID);
  EXPECT_EQ(EndCommand(SQL_SUCCESS_WITH_INFO), kErrBadID);
  EXPECT_EQ(Host().Alerts().size(), 1u);
}

// ---- without a handler ----

TEST_F(ErrorReporter, AnOdbcErrorWithoutAHandlerIsOnlyTheResult) {
  Host().ClearCalls();
  EXPECT_EQ(EndCommand(SQL_ERROR), -1);
  EXPECT_TRUE(Host().Alerts().empty());
  EXPECT_TRUE(Host().Methods().Calls().empty());
  // The result is the only host call.
  EXPECT_TRUE(Host().Calls().empty());
}

TEST_F(ErrorReporter, OtherReturnCodesAreOnlyTheResult) {
  AddHandler("OnError");
  SetHandler("OnError");
  for (int32_t rc : {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_NEED_DATA,
                     SQL_STILL_EXECUTING, SQL_INVALID_HANDLE}) {
    EXPECT_EQ(EndCommand(rc), rc);
  }
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(Host().Methods().Calls().empty());
  EXPECT_TRUE(Host().Alerts().empty());
}

// ---- with a handler ----

TEST_F(ErrorReporter, APluginErrorRunsTheHandlerWithCodeAndMessageAndNoAlert) {
  const int32_t id = AddHandler("OnError");
  EXPECT_EQ(SetHandler("OnError"), host::kResultNotWritten);
  EXPECT_EQ(ErrorMethodID(), id);

  EXPECT_EQ(FailCommand(kErrBadID), kErrBadID);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].code, 11003);
  EXPECT_EQ(runs_[0].message, "Bad Statement/Connection ID");
  // The string's 16-bit field holds the byte length of the text.
  EXPECT_EQ(runs_[0].stringSize, 27);
  EXPECT_TRUE(Host().Alerts().empty());

  // The handler's call: two parameters in a block of three records.
  ASSERT_EQ(Host().Methods().Calls().size(), 1u);
  EXPECT_EQ(Host().Methods().Calls()[0].methodID, id);
  EXPECT_EQ(Host().Methods().Calls()[0].count, 2);
  EXPECT_EQ(Host().Methods().Calls()[0].blockSize, 780);
  EXPECT_EQ(host::KindOf(Host().Methods().Calls()[0].parameters[0]), kindLongint);
  EXPECT_EQ(host::KindOf(Host().Methods().Calls()[0].parameters[1]), kindString);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(ErrorReporter, AnOdbcErrorReachesTheHandlerWithMinusOneAndAnEmptyString) {
  AddHandler("OnError");
  SetHandler("OnError");
  EXPECT_EQ(EndCommand(SQL_ERROR), -1);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].code, -1);
  EXPECT_EQ(runs_[0].message, "");
  EXPECT_EQ(runs_[0].stringSize, 0);
  EXPECT_TRUE(Host().Alerts().empty());
}

TEST_F(ErrorReporter, TheHandlerSurvivesFailuresUntilItIsChanged) {
  AddHandler("OnError");
  SetHandler("OnError");
  FailCommand(kErrBadID);
  EndCommand(SQL_ERROR);
  FailCommand(kErrMemory);
  ASSERT_EQ(runs_.size(), 3u);
  EXPECT_EQ(runs_[2].code, kErrMemory);
  EXPECT_EQ(runs_[2].message, "memory allocation failure");
  EXPECT_TRUE(Host().Alerts().empty());
}

// ---- ODBC_SetErrorHandler ----

TEST_F(ErrorReporter, AnEmptyNameRemovesTheHandler) {
  AddHandler("OnError");
  SetHandler("OnError");
  Host().ClearCalls();
  EXPECT_EQ(SetHandler(""), host::kResultNotWritten);
  EXPECT_EQ(ErrorMethodID(), -1);
  // The host is not asked about an empty name.
  for (int32_t selector : Host().Calls()) EXPECT_NE(selector, kSelMethodID);

  EXPECT_EQ(FailCommand(kErrBadID), kErrBadID);
  EXPECT_TRUE(runs_.empty());
  ASSERT_EQ(Host().Alerts().size(), 1u);
  EXPECT_EQ(Host().Alerts()[0], "Bad Statement/Connection ID");
  EXPECT_EQ(EndCommand(SQL_ERROR), -1);
  EXPECT_EQ(Host().Alerts().size(), 1u);
}

TEST_F(ErrorReporter, ANameTheHostDoesNotKnowRemovesTheHandler) {
  AddHandler("OnError");
  SetHandler("OnError");
  SetHandler("NoSuchMethod");
  EXPECT_EQ(ErrorMethodID(), -1);
  EXPECT_EQ(Host().Methods().Lookups().back(), "NoSuchMethod");
  FailCommand(kErrBadID);
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(Host().Alerts().size(), 1u);
}

TEST_F(ErrorReporter, TheMethodNameReachesTheHostInItsOwnSet) {
  const int32_t id = AddHandler("Gérer l'erreur");
  SetHandler("Gérer l'erreur");  // the host's parameter: Mac Roman
  EXPECT_EQ(ErrorMethodID(), id);
  EXPECT_EQ(Host().Methods().Lookups().back(), "G\x8Erer l'erreur");
}

TEST_F(ErrorReporter, SettingTheHandlerLeavesAPendingErrorPending) {
  AddHandler("OnError");
  RaisePluginError(kErrMemory);
  SetHandler("OnError");
  EXPECT_EQ(LastErrorCode(), kErrMemory);
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(Host().Alerts().empty());
  // The next command reports it, to the new handler.
  EXPECT_EQ(EndCommand(SQL_SUCCESS), kErrMemory);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].code, kErrMemory);
}

TEST_F(ErrorReporter, AnIdOfZeroOrBelowMeansNoHandler) {
  AddHandler("OnError");
  for (int32_t id : {0, -1, -5}) {
    SetErrorMethodID(id);
    Host().ClearAlerts();
    FailCommand(kErrBadID);
    EXPECT_EQ(Host().Alerts().size(), 1u) << id;
  }
  EXPECT_TRUE(runs_.empty());
}

// ---- a handler that calls plug-in commands ----

TEST_F(ErrorReporter, AHandlerThatRunsCommandsDoesNotReportTheSameErrorAgain) {
  std::vector<int32_t> nestedResults;
  AddHandler("OnError", [&] {
    // The handler runs two commands that succeed, as a program reading diagnostics would.
    nestedResults.push_back(EndCommand(SQL_SUCCESS));
    nestedResults.push_back(EndCommand(SQL_NO_DATA));
  });
  SetHandler("OnError");
  Host().Methods().SetDepthLimit(4);  // a regression fails here instead of running away

  EXPECT_EQ(FailCommand(kErrBadID), kErrBadID);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].code, kErrBadID);
  EXPECT_EQ(Host().Methods().DeepestDepth(), 1);
  // The nested commands reported their own results, not the pending error.
  EXPECT_EQ(nestedResults, (std::vector<int32_t>{SQL_SUCCESS, SQL_NO_DATA}));
  EXPECT_TRUE(Host().Alerts().empty());
  EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(ErrorReporter, AnOdbcErrorHandlerThatRunsCommandsDoesNotRecurse) {
  AddHandler("OnError", [&] { EndCommand(SQL_SUCCESS); });
  SetHandler("OnError");
  Host().Methods().SetDepthLimit(4);
  EXPECT_EQ(EndCommand(SQL_ERROR), -1);
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_EQ(Host().Methods().DeepestDepth(), 1);
}

TEST_F(ErrorReporter, AFailingCommandInsideTheHandlerIsOnlyItsResult) {
  // A handler whose own command always fails (diagnostics of a connection that a disconnect just
  // removed). A real host has no depth limit, so the emulated one gets none the plug-in could hit.
  std::vector<int32_t> nestedResults;
  AddHandler("OnError", [&] {
    nestedResults.push_back(FailCommand(kErrBadID));
    nestedResults.push_back(EndCommand(SQL_ERROR));
  });
  SetHandler("OnError");
  Host().Methods().SetDepthLimit(100000);

  EXPECT_EQ(FailCommand(kErrMemory), kErrMemory);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].code, kErrMemory);
  EXPECT_EQ(Host().Methods().DeepestDepth(), 1);
  EXPECT_EQ(nestedResults, (std::vector<int32_t>{kErrBadID, SQL_ERROR}));
  EXPECT_TRUE(Host().Alerts().empty());
  EXPECT_EQ(LastErrorCode(), 0);
  // Once the handler has returned, the next failure runs it again.
  EXPECT_EQ(FailCommand(kErrBadID), kErrBadID);
  EXPECT_EQ(runs_.size(), 2u);
}

TEST_F(ErrorReporter, AHandlerMayChangeTheHandler) {
  AddHandler("OnError", [&] { SetHandler(""); });
  SetHandler("OnError");
  FailCommand(kErrBadID);
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_EQ(ErrorMethodID(), -1);
  FailCommand(kErrBadID);
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_EQ(Host().Alerts().size(), 1u);
}

// A handler the host cannot run leaves the error as if no handler were set: a plug-in error shows
// in an alert, an ODBC error is the result alone.
TEST_F(ErrorReporter, AHandlerThatCannotRunFallsBackToTheAlert) {
  const struct {
    const char* label;
    std::function<void()> prevent;
  } cases[] = {
      {"no call block", [&] { Handles().RefuseSizesAbove(100); }},
      {"the method no longer exists", [&] { Host().Methods().Remove("OnError"); }},
  };
  for (const auto& c : cases) {
    AddHandler("OnError");
    SetHandler("OnError");
    Handles().RefuseSizesAbove(-1);
    Host().ClearAlerts();
    c.prevent();
    EXPECT_EQ(FailCommand(kErrBadID), kErrBadID) << c.label;
    EXPECT_TRUE(runs_.empty()) << c.label;
    EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"Bad Statement/Connection ID"}) << c.label;
    EXPECT_EQ(EndCommand(SQL_ERROR), -1) << c.label;
    EXPECT_EQ(Host().Alerts().size(), 1u) << c.label;
    EXPECT_EQ(LastErrorCode(), 0) << c.label;
  }
}

TEST_F(ErrorReporter, WhatTheHandlerReturnsIsReleased) {
  Host().Methods().Add("OnError", [&](const std::vector<PA_Variable>&) {
    return host::TextValue(Handles(), "the handler's answer");
  });
  SetHandler("OnError");
  const std::size_t live = Handles().LiveCount();
  EXPECT_EQ(FailCommand(kErrBadID), kErrBadID);
  EXPECT_EQ(EndCommand(SQL_ERROR), -1);
  EXPECT_EQ(Handles().LiveCount(), live);
  EXPECT_TRUE(Host().Alerts().empty());
}
