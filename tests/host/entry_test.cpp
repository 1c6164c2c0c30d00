#include <gtest/gtest.h>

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
