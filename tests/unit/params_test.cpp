/*
 * Checks how the bridge reads and writes command parameters. Each test adds parameters to a host
 * command call, wraps its list in a plug-in block, goes through the PA_ functions and then looks
 * at the host's records. Numbers, strings, texts and the result slot are covered, including who
 * releases a text's handle.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bridge_fixture.h"
#include "command_call.h"
#include "hostapi/params.h"

class ParamBridge : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    call_ = std::make_unique<host::CommandCall>(Host());
  }
  void TearDown() override {
    // The call was built on the fixture's host, so it goes before the base fixture is torn down.
    call_.reset();
    BridgeTest::TearDown();
  }
  // Takes the list as it stands now, so the parameters are added first.
  PluginBlock Block() { return PluginBlock{call_->Parameters(), &result_, nullptr}; }

  std::unique_ptr<host::CommandCall> call_;
  int32_t result_ = host::kResultNotWritten;
};

TEST_F(ParamBridge, LongsAreReadAndWrittenByNumberFromOne) {
  call_->AddLong(-5);
  call_->AddLong(77);
  PluginBlock block = Block();
  EXPECT_EQ(PA_GetLongParameter(&block, 1), -5);
  EXPECT_EQ(PA_GetLongParameter(&block, 2), 77);
  PA_SetLongParameter(&block, 2, 10001);
  EXPECT_EQ(call_->Long(2), 10001);
  EXPECT_EQ(call_->Long(1), -5);
}

TEST_F(ParamBridge, StringsArriveAsNulTerminatedAnsi) {
  call_->AddString("Zoë €");
  PluginBlock block = Block();
  char buffer[256];
  PA_GetStringParameter(&block, 1, buffer);
  EXPECT_STREQ(buffer, "Zo\xEB \x80");
  PA_SetStringParameter(&block, 1, "na\xEFve");
  EXPECT_EQ(call_->String(1), "naïve");
}

TEST_F(ParamBridge, TextsAreCountedThenRead) {
  call_->AddText("déjà vu");
  PluginBlock block = Block();
  // A null buffer asks only for the length.
  const int32_t n = PA_GetTextParameter(&block, 1, nullptr);
  ASSERT_EQ(n, 7);
  // Exactly seven bytes: a text is copied without a closing NUL.
  char buffer[7];
  EXPECT_EQ(PA_GetTextParameter(&block, 1, buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "d\xE9j\xE0 vu");
}

TEST_F(ParamBridge, SettingATextReleasesTheHandleItHeld) {
  call_->AddText("old");
  const PA_Handle old = call_->TextRecord(1).handle;
  PluginBlock block = Block();
  PA_SetTextParameter(&block, 1, "fresh", 5);
  EXPECT_FALSE(Handles().IsLive(old));
  EXPECT_EQ(call_->Text(1), "fresh");
  const int16_t length = call_->TextRecord(1).length;
  EXPECT_EQ(length, 5);

  // A null source drops the held text but still stores the given length.
  PA_SetTextParameter(&block, 1, nullptr, 3);
  const TextParameter emptied = call_->TextRecord(1);
  const PA_Handle handle = emptied.handle;  // packed: copy out before comparing
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(emptied.length, 3);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(ParamBridge, ReturnLongWritesTheResultSlot) {
  PluginBlock block = Block();
  PA_ReturnLong(&block, -1);
  EXPECT_EQ(result_, -1);
}
