// The buffers commands read host texts into: read whole, terminated, never below the minimum.
#include <gtest/gtest.h>

#include <string>

#include "bridge_fixture.h"
#include "command_call.h"
#include "commands/command_support.h"

namespace {

using CommandSupport = BridgeTest;

TEST_F(CommandSupport, AnInputTextIsReadWholeAndTerminated) {
  const struct {
    std::size_t length;
    int32_t minimum;
  } cases[] = {{0, 0}, {10, 0}, {10, 16000}, {15999, 16000}, {16000, 16000}, {30000, 16000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters, at least " + std::to_string(c.minimum));
    const std::string text(c.length, 't');
    host::CommandCall call(Host());
    call.AddText(text);
    PluginBlock block{call.Parameters(), nullptr, nullptr};
    InputText input(&block, 1, c.minimum);
    ASSERT_TRUE(input.Ok());
    ASSERT_EQ(input.Length(), static_cast<int32_t>(c.length));
    const char* chars = reinterpret_cast<const char*>(input.Chars());
    EXPECT_EQ(std::string(chars, c.length), text);
    // Drivers read their input up to a NUL whatever its length: one follows the text.
    EXPECT_EQ(chars[c.length], '\0');
  }
}

}  // namespace
