// Host numbers to ODBC integers and back at the edges of each width: whole numbers in range go as
// themselves, anything else is refused; answers are held to the host's range, flag words keep
// their bits.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "binding/odbc_integer.h"

namespace {

// Passes the real by address, as a host value of C type SQL_C_DOUBLE. The return value tells
// whether it fits the layout.
bool FromReal(double real, OdbcInteger layout, int64_t& number) {
  return HostToOdbc(SQL_C_DOUBLE, &real, layout, number);
}

// The ends of the 64-bit range are not symmetrical in a double. INT64_MAX has no exact double and
// rounds up to 2^63, so the upper bound must exclude 2^63, while -2^63 is exact and must be
// accepted.
TEST(OdbcInteger, RealsGoOnlyAsWholeNumbersInTheirArgumentsRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* label;
    double real;
    OdbcInteger layout;
    bool fits;
    int64_t number;
  } cases[] = {
      {"zero", 0.0, kOdbcULen, true, 0},
      {"negative zero", -0.0, kOdbcULen, true, 0},
      {"-1 unsigned", -1.0, kOdbcULen, false, 0},
      {"-1 signed", -1.0, kOdbcLen, true, -1},
      {"fraction", 1.5, kOdbcLen, false, 0},
      {"NaN", nan, kOdbcLen, false, 0},
      {"infinity", infinity, kOdbcLen, false, 0},
      {"1e300", 1e300, kOdbcLen, false, 0},
      {"-1e300", -1e300, kOdbcLen, false, 0},
      {"2^63", 9223372036854775808.0, kOdbcLen, false, 0},
      {"-2^63", -9223372036854775808.0, kOdbcLen, true, INT64_MIN},
      {"2^32-1 in 32 unsigned bits", 4294967295.0, kOdbcUInteger, true, 4294967295},
      {"2^32 in 32 unsigned bits", 4294967296.0, kOdbcUInteger, false, 0},
      {"2^31 in 32 signed bits", 2147483648.0, kOdbcInteger, false, 0},
      {"-2^15 in a small int", -32768.0, kOdbcSmallInt, true, -32768},
      {"65535 in a word", 65535.0, kOdbcWord, true, 65535},
      {"65536 in a word", 65536.0, kOdbcWord, false, 0},
  };
  for (const auto& c : cases) {
    int64_t number = 0;
    EXPECT_EQ(FromReal(c.real, c.layout, number), c.fits) << c.label;
    // The number is compared only when the value fits; the zeros in the refused rows are
    // placeholders, not a promise about the output.
    if (c.fits) {
      EXPECT_EQ(number, c.number) << c.label;
    }
  }
}

// The C type decides how many bytes are read and how. The same two bytes of -2 pass for a signed
// layout and are refused for an unsigned one.
TEST(OdbcInteger, IntegersAreReadAtTheirOwnWidth) {
  const int16_t minusTwo = -2;
  int64_t number = 0;
  EXPECT_TRUE(HostToOdbc(SQL_C_SSHORT, &minusTwo, kOdbcLen, number));
  EXPECT_EQ(number, -2);
  EXPECT_FALSE(HostToOdbc(SQL_C_SSHORT, &minusTwo, kOdbcULen, number));
  const int32_t top = INT32_MAX;
  EXPECT_FALSE(HostToOdbc(SQL_C_SLONG, &top, kOdbcSmallInt, number));
  // A bit is a truth value, so any nonzero byte such as 7 becomes 1 rather than its own number.
  const uint8_t truth = 7;
  EXPECT_TRUE(HostToOdbc(SQL_C_BIT, &truth, kOdbcULen, number));
  EXPECT_EQ(number, 1);
  // Text is refused even when it spells a number in range.
  const char text[8] = "12";
  EXPECT_FALSE(HostToOdbc(SQL_C_CHAR, text, kOdbcULen, number));
}

TEST(OdbcInteger, AnswersAreHeldToTheHostsRangeAndFlagsKeepTheirBits) {
  const auto longint = [](int64_t number, OdbcInteger layout) {
    int32_t value = 0;
    OdbcToHost(number, layout, SQL_C_SLONG, &value);
    return value;
  };
  // 2^40 lies beyond 32 bits in both directions, so the answer stops at the nearest end of the
  // longint range instead of losing its high bits.
  EXPECT_EQ(longint(int64_t{1} << 40, kOdbcULen), INT32_MAX);
  EXPECT_EQ(longint(-(int64_t{1} << 40), kOdbcLen), INT32_MIN);
  // The same number goes through two layouts of four unsigned bytes. Marked as a flag word it
  // keeps its bit pattern and turns negative; as a plain number it is held to INT32_MAX.
  EXPECT_EQ(longint(0x80000001, {4, false, true}), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(longint(0x80000001, kOdbcUInteger), INT32_MAX);
  int16_t small = 0;
  OdbcToHost(0xFFFF, {2, false, true}, SQL_C_SSHORT, &small);
  EXPECT_EQ(small, -1);
  // Eight bytes of ones: read as unsigned they exceed what an int64_t can carry and are held to
  // INT64_MAX, read as signed they are simply -1.
  const uint64_t huge = UINT64_MAX;
  EXPECT_EQ(LoadOdbc(&huge, kOdbcULen), INT64_MAX);
  EXPECT_EQ(LoadOdbc(&huge, kOdbcLen), -1);
}

}  // namespace
