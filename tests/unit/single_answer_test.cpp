// One driver answer into each kind of host variable: numbers of 2, 4 and 8 bytes, signed and
// unsigned, and character answers whose reported length goes past the buffer.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>
#include <functional>
#include <string>

#include "binding/bind_base.h"
#include "binding/single_answer.h"
#include "bridge_fixture.h"
#include "pointers.h"
#include "values.h"
#include "variable_store.h"

namespace {

// Plays the part of a driver that answers into a bound buffer, and checks what then arrives in a
// host variable. Deliver stores a starting value, builds a binding from a pointer to that
// variable, lets a callback write raw bytes into the binding's buffer, has DeliverAnswer convert
// them by the given form and reported length, and reads the variable back. The starting values
// differ from the expected ones, so a delivery that changes nothing fails. The bool parameter runs
// each test against an interpreted and a compiled database.
class SingleAnswer : public BridgeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    Host().Variables().SetCompiled(GetParam());
  }
  // Builds a binding on `name`, lets `write` play the driver, then delivers.
  template <typename Write>
  PA_Variable Deliver(const std::string& name, const PA_Variable& before, Write write,
                      int64_t reported, AnswerForm form) {
    Host().Variables().Set(name, before);
    PointerBlock pointer = host::VariablePointer(name);
    std::unique_ptr<BindBase> binding = BindBase::NewBindBase(&pointer, nullptr);
    EXPECT_NE(binding, nullptr);
    // EXPECT_NE lets the function go on, and the ASSERT macros cannot be used in a function that
    // returns a value, so a null binding has to be left here before it is used.
    if (!binding) return before;
    write(static_cast<unsigned char*>(binding->GetBufferPointer()), binding->ElementSize());
    EXPECT_EQ(DeliverAnswer(*binding, reported, form), 0);
    return Host().Variables().Get(name);
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, SingleAnswer, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Compiled" : "Interpreted"; });

template <typename T>
auto Writes(T value) {
  // The value is captured by copy because the lambda runs after Writes has returned. It fills just
  // the value's own bytes and leaves the rest of the buffer as it was.
  return [value](unsigned char* buffer, SQLLEN) { std::memcpy(buffer, &value, sizeof value); };
}

TEST_P(SingleAnswer, NumbersOfEachWidthLandAsTheNumberTheyAre) {
  // This form serves both the SQLULEN count and the 2-byte 65535, which must arrive as 65535 and
  // not as -1.
  const AnswerForm unsignedAnswer = NumberAnswer(kOdbcULen);
  const AnswerForm flagMask = NumberAnswer({4, false, true});
  // The two expectations are kept apart for the flag mask: 0x80000001 keeps its bits in a signed
  // longint, which reads -2147483647, while a real holds the unsigned 2147483649.
  const struct {
    const char* what;
    std::function<void(unsigned char*, SQLLEN)> write;
    AnswerForm form;
    int32_t longint;
    double real;
  } cases[] = {
      {"16-bit unsigned", Writes<SQLUSMALLINT>(65535), unsignedAnswer, 65535, 65535.0},
      {"16-bit signed", Writes<SQLSMALLINT>(-16), NumberAnswer(kOdbcSmallInt), -16, -16.0},
      {"32-bit flag mask", Writes<SQLUINTEGER>(0x80000001u), flagMask,
       static_cast<int32_t>(0x80000001u), 2147483649.0},
      {"32-bit signed", Writes<SQLINTEGER>(-3), NumberAnswer(kOdbcInteger), -3, -3.0},
      {"64-bit count", Writes<SQLULEN>(40), unsignedAnswer, 40, 40.0},
      {"64-bit signed", Writes<SQLLEN>(-2), NumberAnswer(kOdbcLen), -2, -2.0},
  };
  // The reported length is 0 for these numbers, so the value must arrive without regard to it.
  for (const auto& c : cases) {
    EXPECT_EQ(host::LongintOf(Deliver("n", host::LongintValue(7), c.write, 0, c.form)), c.longint)
        << c.what;
    EXPECT_EQ(host::RealOf(Deliver("r", host::RealValue(7), c.write, 0, c.form)), c.real)
        << c.what;
    EXPECT_TRUE(host::BooleanOf(Deliver("b", host::BooleanValue(false), c.write, 0, c.form)))
        << c.what;
  }
  // 256 has a zero low byte and is still true; only 0 is false.
  EXPECT_TRUE(host::BooleanOf(
      Deliver("b", host::BooleanValue(false), Writes<SQLUSMALLINT>(256), 0, unsignedAnswer)));
  EXPECT_FALSE(host::BooleanOf(
      Deliver("b", host::BooleanValue(true), Writes<SQLUSMALLINT>(0), 0, unsignedAnswer)));
}

TEST_P(SingleAnswer, ACharacterAnswerIsCutToItsBufferWhateverLengthIsReported) {
  // The driver fills the whole buffer, without a terminator, and reports the full length.
  const auto fills = [](unsigned char* buffer, SQLLEN size) {
    std::memset(buffer, 'k', static_cast<std::size_t>(size));
  };
  // 5000 is far more than the buffer holds. Comparing with as many k's as arrived shows that no
  // byte from outside the filled buffer came along; the bounds that follow then limit the length
  // itself.
  const std::string string = host::StringOf(Deliver("s", host::StringValue(""), fills, 5000, kCharacterAnswer));
  EXPECT_EQ(string, std::string(string.size(), 'k'));
  EXPECT_GE(string.size(), 254u);
  EXPECT_LE(string.size(), 255u);
  const std::string text = host::TextOf(
      Handles(), Deliver("t", host::TextValue(Handles(), ""), fills, 100000, kCharacterAnswer));
  EXPECT_EQ(text, std::string(text.size(), 'k'));
  // A text is held to the same rule with a larger buffer: of the 100000 reported, 15999 or 16000
  // characters may arrive.
  EXPECT_GE(text.size(), 15999u);
  EXPECT_LE(text.size(), 16000u);
  // A reported length inside the buffer is taken as it stands.
  const auto writes = [](unsigned char* buffer, SQLLEN) { std::memcpy(buffer, "SQLite", 7); };
  // Seven bytes are written, the terminator included, but 6 are reported, so the terminator must
  // not become part of the value.
  EXPECT_EQ(host::StringOf(Deliver("s", host::StringValue("old"), writes, 6, kCharacterAnswer)), "SQLite");
  EXPECT_EQ(host::TextOf(Handles(), Deliver("t", host::TextValue(Handles(), "x"), writes, 6, kCharacterAnswer)),
            "SQLite");
}

}  // namespace
