// ODBC_LenDataAtExec answers by itself: a plug-in error pending when it runs (as inside an error
// handler that calls commands) is neither reported nor cleared by it.
#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "command_call.h"
#include "command_numbers.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"

extern "C" void ZorvanPack(int32_t selector, void* parameters, void* data, void* result);

namespace {

class LenDataAtExecTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    Host().UseEntryPoint(&ZorvanPack);
    ASSERT_EQ(Host().Initialise(-1), 1632);
  }
};

TEST_F(LenDataAtExecTest, LeavesAPendingErrorAlone) {
  RaisePluginError(kErrBadID);
  host::CommandCall call(Host());
  call.AddLong(1000);
  EXPECT_EQ(call.Run(host::kODBC_LenDataAtExec), -1100);
  EXPECT_EQ(LastErrorCode(), kErrBadID);
  EXPECT_TRUE(Host().Alerts().empty());
}

}  // namespace
