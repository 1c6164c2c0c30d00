// The emulated host's aids for runs of many programs in one process (the fuzz target): a reset
// that keeps the plug-in loaded, counters per command, refusals and throws aimed at the plug-in's
// own requests, and the list of declared variables. Commands run through the entry point.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "command_call.h"
#include "command_numbers.h"
#include "in_process_fixture.h"
#include "method_registry.h"
#include "table_store.h"
#include "values.h"
#include "variable_store.h"

namespace {

using HostControlsTest = InProcessPluginTest;

// The handle a text parameter holds, read by value: the record is packed.
PA_Handle TextHandle(const host::CommandCall& call, int index) {
  const PA_Handle handle = call.TextRecord(index).handle;
  return handle;
}

// A command that needs no connection and makes host texts: ODBC_SQLDrivers writes two, whatever
// the driver manager answers (the machine's own configuration decides which).
int32_t ListDrivers(host::EmulatedHost& host) {
  host::CommandCall call(host);
  call.AddLong(2);  // SQL_FETCH_FIRST
  call.AddEmptyText();
  call.AddEmptyText();
  return call.Run(host::kODBC_SQLDrivers);
}

TEST_F(HostControlsTest, RefusedMemoryFailsThePluginsRequestsAndNotTheHostsOwnMakers) {
  Host().RefuseMemoryRequest(1, host::EmulatedHost::Refuse::kOnward);
  // The host still makes values for the program: only the plug-in's requests are refused.
  Host().Variables().Set("text", host::TextValue(Host().Handles(), "kept"));
  {
    host::CommandCall call(Host());
    call.AddLong(2);  // SQL_FETCH_FIRST
    call.AddEmptyText();
    call.AddEmptyText();
    call.Run(host::kODBC_SQLDrivers);
    EXPECT_EQ(Host().LastCommand().memoryRequests, 2u);
    EXPECT_EQ(Host().LastCommand().refused, 2u);
    EXPECT_EQ(TextHandle(call, 2), nullptr);
    EXPECT_EQ(TextHandle(call, 3), nullptr);
  }
  EXPECT_EQ(host::TextOf(Host().Handles(), Host().Variables().Get("text")), "kept");
  // From the second request on: the first is served.
  Host().RefuseMemoryRequest(2, host::EmulatedHost::Refuse::kOnward);
  host::CommandCall call(Host());
  call.AddLong(2);
  call.AddEmptyText();
  call.AddEmptyText();
  call.Run(host::kODBC_SQLDrivers);
  EXPECT_EQ(Host().LastCommand().refused, 1u);
  EXPECT_NE(TextHandle(call, 2), nullptr);
  EXPECT_EQ(TextHandle(call, 3), nullptr);
  EXPECT_EQ(Host().LastCommand().serviceFailures, 0u);
  // The first request alone, on the count that runs over the host's life.
  const std::size_t before = Host().MemoryRequests();
  Host().RefuseMemoryRequest(1);
  host::CommandCall once(Host());
  once.AddLong(2);
  once.AddEmptyText();
  once.AddEmptyText();
  once.Run(host::kODBC_SQLDrivers);
  EXPECT_EQ(Host().MemoryRequests(), before + 2);
  EXPECT_EQ(Host().LastCommand().refused, 1u);
  EXPECT_EQ(TextHandle(once, 2), nullptr);
  EXPECT_NE(TextHandle(once, 3), nullptr);
}

TEST_F(HostControlsTest, CountersDescribeTheLastCommandAlone) {
  ListDrivers(Host());
  EXPECT_GT(Host().LastCommand().calls, 0u);
  EXPECT_EQ(Host().LastCommand().memoryRequests, 2u);
  // An unknown connection: an alert, and no memory asked for.
  host::CommandCall call(Host());
  call.AddLong(999);
  EXPECT_EQ(call.Run(host::kODBC_SQLDisconnect), 11003);
  EXPECT_GT(Host().LastCommand().calls, 0u);
  EXPECT_EQ(Host().LastCommand().memoryRequests, 0u);
  EXPECT_EQ(Host().LastCommand().staleUses, 0u);
  EXPECT_EQ(Host().LastCommand().unknownSelectors, 0u);
}

TEST_F(HostControlsTest, CallsBySelectorAddUpToTheCommandsCalls) {
  const auto counts = [this] {
    std::vector<std::size_t> bySelector;
    for (int32_t selector = 0; selector > -1024; --selector) bySelector.push_back(Host().CallsOf(selector));
    return bySelector;
  };
  const std::vector<std::size_t> before = counts();
  ListDrivers(Host());
  const std::vector<std::size_t> after = counts();
  std::size_t total = 0;
  for (std::size_t slot = 0; slot < after.size(); ++slot) total += after[slot] - before[slot];
  EXPECT_EQ(total, Host().LastCommand().calls);
  // Two texts made, each by the text service.
  const auto text = static_cast<std::size_t>(-kSelText);
  EXPECT_GE(after[text] - before[text], 2u);
  EXPECT_EQ(Host().CallsOf(1), 0u);
  EXPECT_EQ(Host().CallsOf(-1024), 0u);
}

TEST_F(HostControlsTest, AParameterListLongerThanTheStackRoomKeepsEveryEntry) {
  // More entries and more bytes than a command call holds in place: the rest go to the heap, and
  // the list stays one array in order.
  host::CommandCall call(Host());
  constexpr int kCount = 40;
  for (int i = 1; i <= kCount; ++i) {
    if (i % 2 == 0)
      EXPECT_EQ(call.AddLong(i * 7), i);
    else
      EXPECT_EQ(call.AddString("string " + std::to_string(i)), i);
  }
  for (int i = 1; i <= kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(call.Parameters()[i - 1], call.Entry(i));
    if (i % 2 == 0)
      EXPECT_EQ(call.Long(i), i * 7);
    else
      EXPECT_EQ(call.String(i), "string " + std::to_string(i));
  }
  EXPECT_THROW(call.Entry(0), std::out_of_range);
  EXPECT_THROW(call.Entry(kCount + 1), std::out_of_range);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(HostControlsTest, AReadPastAParameterIsCaught) {
  // The parameters lie side by side in the call: a command that reads past one is still seen.
  host::CommandCall call(Host());
  call.AddLong(1);
  call.AddString("s");
  call.AddLong(2);
  volatile const unsigned char* longint = static_cast<unsigned char*>(call.Entry(1));
  volatile const unsigned char* string = static_cast<unsigned char*>(call.Entry(2));
  EXPECT_DEATH({ (void)longint[4]; }, "");
  EXPECT_DEATH({ (void)string[256]; }, "");
}
#endif

TEST_F(HostControlsTest, AThrowingMemoryRequestEndsTheCommandAtTheEntryPoint) {
  const struct {
    const char* label;
    bool outOfMemory;
    int32_t result;
  } cases[] = {{"bad_alloc", true, 11007}, {"another exception", false, -1}};
  const int32_t answer = ListDrivers(Host());
  for (const auto& c : cases) {
    Host().ThrowAtMemoryRequest(1, c.outOfMemory);
    EXPECT_EQ(ListDrivers(Host()), c.result) << c.label;
    EXPECT_EQ(Host().Handles().LockedCount(), 0u) << c.label;
    // Once thrown, the control is spent: the next command works.
    EXPECT_EQ(ListDrivers(Host()), answer) << c.label;
  }
}

TEST_F(HostControlsTest, ResetReleasesEveryValueAndListsNoVariable) {
  const std::size_t before = Host().Handles().LiveCount();
  host::VariableStore& variables = Host().Variables();
  variables.Set("b", host::TextValue(Host().Handles(), "b"));
  variables.Set("a", host::LongintValue(1));
  variables.Set("shared", host::BlobValue(Host().Handles(), "x"), true);
  Host().Tables().AddField(1, 1, fieldText);
  Host().Tables().SetText(1, 1, "field");
  Host().Methods().Add("m", [](const std::vector<PA_Variable>&) { return host::UndefinedValue(); });
  variables.SetCompiled(true);
  EXPECT_EQ(variables.Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(variables.Names(true), std::vector<std::string>{"shared"});

  Host().Reset();
  EXPECT_TRUE(variables.Names().empty());
  EXPECT_TRUE(variables.Names(true).empty());
  EXPECT_FALSE(variables.Compiled());
  EXPECT_EQ(Host().Methods().IdOf("m"), 0);
  EXPECT_EQ(Host().Handles().LiveCount(), before);
  // The plug-in stays loaded and initialised.
  host::CommandCall alloc(Host());
  alloc.AddLong(0);
  EXPECT_EQ(alloc.Run(host::kODBC_SQLAllocConnect), 0);
}

}  // namespace
