// The buffers commands read host texts into: read whole, terminated, never below the minimum. And
// the driver's counts and lengths as a longint holds them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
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

TEST(SaturatedLong, ValuesBeyondALongintBecomeItsNearestEnd) {
  const struct {
    const char* label;
    int64_t value;
    int32_t expected;
  } cases[] = {{"zero", 0, 0},
               {"SQL_NO_TOTAL", -4, -4},
               {"largest longint", INT32_MAX, INT32_MAX},
               {"one beyond", int64_t{INT32_MAX} + 1, INT32_MAX},
               {"2^32 - 1, a driver's unlimited", 4294967295, INT32_MAX},
               {"2^32 + 5, whose low bits are small", 4294967301, INT32_MAX},
               {"smallest longint", INT32_MIN, INT32_MIN},
               {"one below", int64_t{INT32_MIN} - 1, INT32_MIN},
               {"smallest", INT64_MIN, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(SaturatedLong(c.value), c.expected) << c.label;
}

}  // namespace
