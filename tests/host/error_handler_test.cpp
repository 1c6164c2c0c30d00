// ODBC_SetErrorHandler (command 59) through the shipped module: what the command sends to the
// host and writes. What the handler then receives is tested on the error reporter itself
// (tests/unit/error_reporter_test.cpp) and through the connection commands
// (tests/host/connection_errors_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "command_numbers.h"
#include "method_registry.h"
#include "plugin_fixture.h"
#include "values.h"

namespace {

constexpr int32_t kSetErrorHandler = 59;

bool Sent(const std::vector<int32_t>& calls, int32_t selector) {
  return std::find(calls.begin(), calls.end(), selector) != calls.end();
}

}  // namespace

class SetErrorHandlerCommand : public PluginTest {
 protected:
  int32_t SetHandler(const std::string& name) {
    auto call = Call();
    call->AddString(name);
    return call->Run(kSetErrorHandler);
  }
  int32_t AddMethod(const std::string& name) {
    return Host().Methods().Add(name, [this](const std::vector<PA_Variable>&) {
      ++runs_;
      return host::UndefinedValue();
    });
  }
  int runs_ = 0;
};

TEST_F(SetErrorHandlerCommand, LooksTheMethodUpByNameAndWritesNoResult) {
  AddMethod("OnError");
  Host().ClearCalls();
  EXPECT_EQ(SetHandler("OnError"), host::kResultNotWritten);
  ASSERT_EQ(Host().Methods().Lookups().size(), 1u);
  EXPECT_EQ(Host().Methods().Lookups()[0], "OnError");
  // It neither reports nor runs anything: no method call, no alert.
  EXPECT_FALSE(Sent(Host().Calls(), kSelExecuteMethod));
  EXPECT_FALSE(Sent(Host().Calls(), kSelAlert));
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(Host().UnknownSelectors().empty());
}

TEST_F(SetErrorHandlerCommand, TheNameTravelsInTheHostsCharacterSet) {
  const struct {
    const char* name;
    const char* macRoman;
  } cases[] = {
      {"Gérer l'erreur", "G\x8Erer l'erreur"},
      // ≠ has no counterpart in the plug-in's characters: the name must not pass through them.
      {"OnErr≠", "OnErr\xAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host().Methods().ClearCalls();
    AddMethod(c.name);
    EXPECT_EQ(SetHandler(c.name), host::kResultNotWritten);
    EXPECT_EQ(Host().Methods().Lookups().back(), c.macRoman);  // Mac Roman, as it came
    // The handler is set: a plug-in error runs it.
    auto failing = Call();
    failing->AddLong(4711);
    failing->AddString("");
    failing->AddString("");
    failing->AddString("");
    EXPECT_EQ(failing->Run(host::kODBC_SQLConnect), 11003);  // an unknown ID
    ASSERT_EQ(Host().Methods().Calls().size(), 1u);
    EXPECT_EQ(Host().Methods().Calls()[0].name, c.name);
    EXPECT_TRUE(Host().Alerts().empty());
  }
}

TEST_F(SetErrorHandlerCommand, AnEmptyNameAsksTheHostNothing) {
  Host().ClearCalls();
  EXPECT_EQ(SetHandler(""), host::kResultNotWritten);
  EXPECT_FALSE(Sent(Host().Calls(), kSelMethodID));
  EXPECT_TRUE(Host().Methods().Lookups().empty());
}

TEST_F(SetErrorHandlerCommand, AnUnknownNameIsNoFailure) {
  EXPECT_EQ(SetHandler("NoSuchMethod"), host::kResultNotWritten);
  EXPECT_EQ(Host().Methods().Lookups().size(), 1u);
  EXPECT_TRUE(Host().Alerts().empty());
}

TEST_F(SetErrorHandlerCommand, TheParameterIsLeftAsTheHostGaveIt) {
  auto call = Call();
  call->AddString("OnError");
  call->Run(kSetErrorHandler);
  EXPECT_EQ(call->String(1), "OnError");
}
