/*
 * Checks the wrapper that copies between a host longint and a length/indicator array, where the
 * host side has 32 bits and an SQLLEN entry 64. Each test stores a variable, wraps it, and then
 * calls UpdateBuffer to go from longints to entries or Update to go back, reading the result from
 * the array or from the variable. Widening must keep the sign of the special negative words, and
 * narrowing must keep the meaning of a value that does not fit.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "variant/variant_indicator.h"
#include "variant_fixture.h"

namespace {

// The ends of a longint's range, where entries too wide for 32 bits are expected to land.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A binding's length/indicator array: one SQLLEN per row of the value it belongs to.
std::unique_ptr<SQLLEN[]> Indicators(long rows) { return std::unique_ptr<SQLLEN[]>(new SQLLEN[rows]()); }

}  // namespace

using VariantIndicatorTransfer = VariantTest;

// The special words are negative, so the copy must extend the sign: a host -1 that arrived as
// 4294967295 would read as a length, not as SQL_NULL_DATA.
TEST_F(VariantIndicatorTransfer, HostLongintsBecomeFullWidthEntries) {
  const struct {
    const char* label;
    int32_t host;
    SQLLEN entry;
  } cases[] = {
      {"NULL", -1, SQL_NULL_DATA},
      {"data at execution", -2, SQL_DATA_AT_EXEC},
      {"NUL-terminated", -3, SQL_NTS},
      {"no total", -4, SQL_NO_TOTAL},
      {"data at execution with a length", -200, SQL_LEN_DATA_AT_EXEC(100)},
      {"a length", 12, 12},
      {"the largest length", kMax, kMax},
      {"the lowest word", kMin, kMin},
  };
  // SQL_LEN_DATA_AT_EXEC(n) is -n - 100, which is why a length of 100 appears as -200 in the
  // table.
  for (const auto& c : cases) {
    SetVar("ind", host::LongintValue(c.host));
    auto indicator = Wrap<VariantIndicator>("ind");
    auto entries = Indicators(1);
    entries[0] = 0x7777777777777777;  // every one of the 64 bits must be written
    ASSERT_EQ(indicator->UpdateBuffer(entries.get(), 1), 0) << c.label;
    EXPECT_EQ(entries[0], c.entry) << c.label;
  }
}

// Entries that do not fit are clamped, not truncated. The low 32 bits of 1 << 33 are 0, which
// would turn a huge length into an empty one, and those of the 1 << 40 data-at-execution word are
// -100, which would announce a length of 0.
TEST_F(VariantIndicatorTransfer, EntriesBecomeHostLongintsThatKeepTheirMeaning) {
  const struct {
    const char* label;
    SQLLEN entry;
    int32_t host;
  } cases[] = {
      {"NULL", SQL_NULL_DATA, -1},
      {"data at execution", SQL_DATA_AT_EXEC, -2},
      {"NUL-terminated", SQL_NTS, -3},
      {"no total", SQL_NO_TOTAL, -4},
      {"data at execution with a length", SQL_LEN_DATA_AT_EXEC(100), -200},
      {"a length", 16000, 16000},
      {"the largest 32-bit length", kMax, kMax},
      // Wider than a longint: still a length, and still a data-at-execution word.
      {"a length beyond 32 bits", SQLLEN{1} << 33, kMax},
      {"data at execution beyond 32 bits", SQL_LEN_DATA_AT_EXEC(SQLLEN{1} << 40), kMin},
  };
  SetVar("ind", host::LongintValue(0));
  auto indicator = Wrap<VariantIndicator>("ind");
  for (const auto& c : cases) {
    auto entries = Indicators(1);
    entries[0] = c.entry;
    // The entries are themselves the values to store, so the same array is passed as data buffer
    // and as length array.
    ASSERT_EQ(indicator->Update(entries.get(), entries.get(), 1), 0) << c.label;
    EXPECT_EQ(host::LongintOf(Var("ind")), c.host) << c.label;
  }
}

// Element 0 of the host array is not sent: row 0 takes element 1, so the -1 arrives in entries[0].
TEST_F(VariantIndicatorTransfer, AnIndicatorArrayMirrorsEveryRow) {
  SetVar("ind", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, -1, 5, -3}));
  auto indicator = Wrap<VariantIndicator>("ind");
  const long rows = 3;  // the row count of the value it belongs to
  auto entries = Indicators(rows);
  indicator->UpdateBuffer(entries.get(), rows);
  EXPECT_EQ(entries[0], SQL_NULL_DATA);
  EXPECT_EQ(entries[1], 5);
  EXPECT_EQ(entries[2], SQL_NTS);

  // Back to the host, the array grows by the row count at every call, like the value's array.
  entries[0] = 7;
  entries[1] = SQL_NULL_DATA;
  entries[2] = SQLLEN{1} << 33;
  ASSERT_EQ(indicator->Update(entries.get(), entries.get(), rows), 0);
  ASSERT_EQ(indicator->Update(entries.get(), entries.get(), rows), 0);
  const PA_Variable after = Var("ind");
  const int32_t count = after.u.array.count;
  // Three elements at the start and three more from each of the two Update calls. The count leaves
  // out element 0, so the loop below runs over ten values.
  ASSERT_EQ(count, 9);
  const int32_t expected[] = {0, -1, 5, -3, 7, -1, kMax, 7, -1, kMax};
  for (int32_t i = 0; i <= 9; ++i) EXPECT_EQ(host::ElementOf<int32_t>(after, i), expected[i]) << i;
}

// A scalar has room for one row: of the four entries UpdateBuffer fills the first and leaves the
// next at 0, and Update stores 42 and ignores 43.
TEST_F(VariantIndicatorTransfer, AScalarIndicatorMirrorsTheFirstRowOnly) {
  SetVar("ind", host::LongintValue(-1));
  auto indicator = Wrap<VariantIndicator>("ind");
  auto entries = Indicators(4);
  indicator->UpdateBuffer(entries.get(), 4);
  EXPECT_EQ(entries[0], SQL_NULL_DATA);
  EXPECT_EQ(entries[1], 0);
  entries[0] = 42;
  entries[1] = 43;
  indicator->Update(entries.get(), entries.get(), 4);
  EXPECT_EQ(host::LongintOf(Var("ind")), 42);
}

// For another kind UpdateBuffer leaves the entry at 9, while Update reports 1 and leaves the real
// as it was.
TEST_F(VariantIndicatorTransfer, OnlyLongintsMirrorEntries) {
  SetVar("ind", host::RealValue(1.5));
  auto indicator = Wrap<VariantIndicator>("ind");
  auto entries = Indicators(1);
  entries[0] = 9;
  indicator->UpdateBuffer(entries.get(), 1);
  EXPECT_EQ(entries[0], 9);
  EXPECT_EQ(indicator->Update(entries.get(), entries.get(), 1), 1);
  EXPECT_EQ(host::RealOf(Var("ind")), 1.5);
}
