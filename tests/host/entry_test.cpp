#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>

#include "command_numbers.h"
#include "plugin_fixture.h"

class EntryTest : public PluginTest {
 protected:
  bool InitialiseOnSetUp() const override { return false; }
};

TEST_F(EntryTest, InitialisationAnswers1632AndStoresTheCallback) {
  for (int32_t selector : {-200, -1}) {
    EXPECT_EQ(Host().Initialise(selector), 1632) << selector;
  }
  // Initialisation reaches no host service but the driver manager's: no alert.
  EXPECT_TRUE(Host().Alerts().empty());
}

// The record is pointer-sized words: the plug-in reads the fourth and writes the fifth, whole,
// and leaves every other word as the host filled it.
TEST_F(EntryTest, InitialisationTouchesOnlyTheAnswerWordAndKeepsTheCallback) {
  const intptr_t untouched = static_cast<intptr_t>(UINTPTR_MAX / 3);
  for (int32_t selector : {-200, -1}) {
    SCOPED_TRACE(selector);
    intptr_t record[6] = {untouched, untouched, untouched,
                          reinterpret_cast<intptr_t>(&host::EmulatedHost::Callback), untouched,
                          untouched};
    Host().ClearCalls();
    EXPECT_EQ(Host().Invoke(selector, reinterpret_cast<void**>(record)), host::kResultNotWritten);
    EXPECT_EQ(record[4], 1632);
    for (int word : {0, 1, 2, 5}) EXPECT_EQ(record[word], untouched) << "word " << word;

    // The callback it stored is the one later commands reach the host through.
    auto call = Call();
    call->AddString("OnError");
    call->Run(host::kODBC_SetErrorHandler);  // it asks the host for the method's ID
    const auto& calls = Host().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), kSelMethodID), calls.end());
  }
}

TEST_F(EntryTest, SelectorsOutsideTheTableLeaveTheResultUntouched) {
  Host().Initialise(-1);
  Host().ClearCalls();
  for (int32_t selector : {0, 60, 61, -2, -199, 100000}) {
    auto call = Call();
    call->AddLong(123);
    EXPECT_EQ(call->Run(selector), host::kResultNotWritten) << selector;
    EXPECT_EQ(call->Long(1), 123);
  }
  EXPECT_TRUE(Host().Calls().empty());
}

// A host that passes no initialisation record gets no answer word written and no fault; the
// plug-in still takes a proper initialisation after it.
TEST_F(EntryTest, AnInitialisationWithoutARecordWritesNothing) {
  for (int32_t selector : {-200, -1}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(Host().Invoke(selector, nullptr), host::kResultNotWritten);
  }
  EXPECT_EQ(Host().Initialise(-1), 1632);
  auto call = Call();
  call->AddLong(0);
  EXPECT_EQ(call->Run(host::kODBC_SQLAllocConnect), SQL_SUCCESS);
  EXPECT_GT(call->Long(1), 10000);
}
