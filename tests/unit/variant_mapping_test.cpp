/*
 * Checks what a wrapper tells a binding about a variable or field: element count, sizes, C type,
 * SQL type and total buffer length. The tables store one value of a kind, build its wrapper and
 * compare these properties with expected ones, including the kinds that have no mapping. Other
 * tests check that a wrapper keeps the sizes it was built with, that seconds split into hours,
 * minutes and seconds, and that a wrapper can fill a host pointer record naming its variable or
 * field.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>

#include "hostapi/pointers.h"
#include "table_store.h"
#include "variant/variant_field.h"
#include "variant_fixture.h"

namespace {

// In the tables below, length is typeSize times elementSize times elementCount, with a zero
// elementSize or elementCount taken as 1. A text array of 2 gives 1 * 16000 * 2 = 32000, a real
// gives 8, and an empty picture gives 1. A typeSize of 0 makes the length 0, which leaves nothing
// to bind.
struct Expected {
  int32_t elementCount, typeSize, elementSize;
  int16_t cType, sqlType;
  long length;
};

// The label goes into every message, because the checks run in loops and a failure would otherwise
// not tell which table row it came from.
void ExpectMapping(const VariantAbstract& variant, const Expected& e, const std::string& label) {
  EXPECT_EQ(variant.elementCount, e.elementCount) << label;
  EXPECT_EQ(variant.typeSize, e.typeSize) << label;
  EXPECT_EQ(variant.elementSize, e.elementSize) << label;
  EXPECT_EQ(variant.MapToCType(), e.cType) << label;
  EXPECT_EQ(variant.MapToSQLDataType(), e.sqlType) << label;
  EXPECT_EQ(variant.GetVariantLength(), e.length) << label;
}

}  // namespace

using VariantMapping = VariantTest;

// The makers are functions so that each host value is created just before it is stored. The
// expected sizes show which kinds use a fixed slot, such as 16000 bytes for a text and 256 for a
// string, and which follow the present data, such as a picture or BLOB.
TEST_F(VariantMapping, EveryVariableKindHasItsTypesAndSizes) {
  host::HandleStore& h = Handles();
  const struct {
    const char* label;
    std::function<PA_Variable()> make;
    Expected expected;
  } cases[] = {
      {"real", [] { return host::RealValue(1.5); }, {0, 8, 0, SQL_C_DOUBLE, SQL_DOUBLE, 8}},
      {"text", [&] { return host::TextValue(h, "abc"); }, {0, 1, 16000, SQL_C_CHAR, SQL_CHAR, 16000}},
      {"date", [] { return host::DateValue(1, 2, 2003); },
       {0, 6, 0, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 6}},
      {"boolean", [] { return host::BooleanValue(true); }, {0, 1, 0, SQL_C_BIT, SQL_BIT, 1}},
      {"longint", [] { return host::LongintValue(7); }, {0, 4, 0, SQL_C_SLONG, SQL_INTEGER, 4}},
      {"picture of 300 bytes", [&] { return host::PictureValue(h, std::string(300, 'p')); },
       {0, 1, 300, SQL_C_BINARY, SQL_BINARY, 300}},
      {"picture holding nothing", [&] { return host::PictureValue(h, ""); },
       {0, 1, 0, SQL_C_BINARY, SQL_BINARY, 1}},
      {"picture whose handle is too short for its trailer",
       [&] {
         // A picture's handle ends in a six-byte trailer that does not count as data. With the
         // handle cut to 0 bytes, subtracting the trailer would give -6, so the wrapper has to
         // settle on an elementSize of 0 and the one-byte buffer.
         PA_Variable v = host::PictureValue(h, "");
         h.SetSize(host::HandleOfValue(v), 0);
         return v;
       },
       {0, 1, 0, SQL_C_BINARY, SQL_BINARY, 1}},
      {"time", [] { return host::TimeValue(60); }, {0, 6, 0, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 6}},
      {"real array of 3", [&] { return host::NewArray(h, kindArrayReal, 3); },
       {3, 8, 0, SQL_C_DOUBLE, SQL_DOUBLE, 24}},
      {"empty real array", [&] { return host::NewArray(h, kindArrayReal, 0); },
       {0, 8, 0, SQL_C_DOUBLE, SQL_DOUBLE, 8}},
      {"integer array of 3", [&] { return host::NewArray(h, kindArrayInteger, 3); },
       {3, 2, 0, SQL_C_SSHORT, SQL_SMALLINT, 6}},
      {"longint array of 25", [&] { return host::NewArray(h, kindArrayLongint, 25); },
       {25, 4, 0, SQL_C_SLONG, SQL_INTEGER, 100}},
      {"date array of 2", [&] { return host::NewArray(h, kindArrayDate, 2); },
       {2, 6, 0, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 12}},
      {"text array of 2", [&] { return host::TextArray(Host(), {"", "a", "b"}); },
       {2, 1, 16000, SQL_C_CHAR, SQL_CHAR, 32000}},
      // More bytes than a 32-bit count holds: the length must not wrap round.
      {"text array of 140000", [&] { return host::NewArray(h, kindArrayText, 140000); },
       {140000, 1, 16000, SQL_C_CHAR, SQL_CHAR, 2240000000L}},
      {"picture array of 2", [&] { return host::NewArray(h, kindArrayPicture, 2); },
       {2, 0, 0, SQL_C_BINARY, SQL_BINARY, 0}},
      {"string array of 10", [&] { return host::NewArray(h, kindArrayString, 10, 81); },
       {10, 1, 256, SQL_C_CHAR, SQL_CHAR, 2560}},
      {"boolean array of 9", [&] { return host::NewArray(h, kindArrayBoolean, 9); },
       {9, 1, 0, SQL_C_BIT, SQL_BIT, 9}},
      {"string", [] { return host::StringValue("abc"); }, {0, 1, 256, SQL_C_CHAR, SQL_CHAR, 256}},
      {"BLOB of 70 bytes", [&] { return host::BlobValue(h, std::string(70, 'b')); },
       {0, 1, 70, SQL_C_BINARY, SQL_BINARY, 70}},
      {"empty BLOB", [&] { return host::BlobValue(h, ""); }, {0, 1, 0, SQL_C_BINARY, SQL_BINARY, 1}},
      // Kinds without a mapping: nothing to bind. Arrays among them still count their elements.
      {"undefined", [] { return host::UndefinedValue(); }, {0, 0, 0, 0, 0, 0}},
      {"two-dimensional array", [&] { return host::NewArray2D(h, kindArrayLongint, 2, 2); },
       {2, 0, 0, 0, 0, 0}},
      {"array of other elements", [&] { return host::NewArray(h, kindArrayOther, 2); },
       {2, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The variable must be set before it is wrapped, since Wrap reads its value and kind at that
    // moment.
    SetVar("v", c.make());
    ExpectMapping(*Wrap("v"), c.expected, c.label);
  }
}

// A buffer is allocated from the sizes of binding time. If the wrapper followed the array from 3
// to 8 longints, it would count on 32 bytes where 12 were allocated.
TEST_F(VariantMapping, SizesStayThoseOfBindingTime) {
  SetVar("numbers", host::NewArray(Handles(), kindArrayLongint, 3));
  SetVar("picture", host::PictureValue(Handles(), std::string(10, 'p')));
  auto numbers = Wrap("numbers");
  auto picture = Wrap("picture");
  SetVar("numbers", host::NewArray(Handles(), kindArrayLongint, 8));
  SetVar("picture", host::PictureValue(Handles(), std::string(99, 'p')));
  EXPECT_EQ(numbers->elementCount, 3);
  EXPECT_EQ(numbers->GetVariantLength(), 12);
  EXPECT_EQ(picture->elementSize, 10);
}

// Fields 1 to 12 of one table take the kinds in turn. The bare numbers 5 and 7 stand for kinds
// without a mapping, so their sizes and types are 0.
TEST_F(VariantMapping, EveryFieldKindHasItsTypesAndSizes) {
  constexpr int16_t kTable = 2;
  host::TableStore& tables = Host().Tables();
  const struct {
    int32_t kind;
    Expected expected;
  } cases[] = {
      {fieldString, {0, 1, 256, SQL_C_CHAR, SQL_CHAR, 256}},
      {fieldReal, {0, 8, 0, SQL_C_DOUBLE, SQL_DOUBLE, 8}},
      {fieldText, {0, 1, 16000, SQL_C_CHAR, SQL_CHAR, 16000}},
      {fieldPicture, {0, 1, 2048, SQL_C_BINARY, SQL_BINARY, 2048}},
      {fieldDate, {0, 6, 0, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 6}},
      {5, {0, 0, 0, 0, 0, 0}},
      {fieldBoolean, {0, 1, 0, SQL_C_BIT, SQL_BIT, 1}},
      {7, {0, 0, 0, 0, 0, 0}},
      {fieldInteger, {0, 2, 0, SQL_C_SSHORT, SQL_SMALLINT, 2}},
      {fieldLongint, {0, 4, 0, SQL_C_SLONG, SQL_INTEGER, 4}},
      {fieldTime, {0, 6, 0, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 6}},
      {fieldBlob, {0, 1, 513, SQL_C_BINARY, SQL_BINARY, 513}},
  };
  int16_t field = 0;
  for (const auto& c : cases) {
    tables.AddField(kTable, ++field, c.kind);
    // Pictures and BLOBs take their size from the stored data, so the handle is set before the
    // wrapper is built. The picture's handle has six bytes more than the expected 2048, for the
    // trailer; a BLOB's handle is data to its end.
    if (c.kind == fieldPicture)
      tables.SetHandle(kTable, field, Handles().NewFrom(std::string(2048 + 6, 'p')));
    if (c.kind == fieldBlob) tables.SetHandle(kTable, field, Handles().NewFrom(std::string(513, 'b')));
    const VariantField variant(kTable, field, static_cast<PA_FieldKind>(c.kind));
    ExpectMapping(variant, c.expected, "field kind " + std::to_string(c.kind));
  }
  // A picture or BLOB field with no data yet still gets a one-byte buffer.
  tables.AddField(kTable, 20, fieldPicture);
  tables.AddField(kTable, 21, fieldBlob);
  ExpectMapping(VariantField(kTable, 20, fieldPicture), {0, 1, 0, SQL_C_BINARY, SQL_BINARY, 1}, "empty picture");
  ExpectMapping(VariantField(kTable, 21, fieldBlob), {0, 1, 0, SQL_C_BINARY, SQL_BINARY, 1}, "empty BLOB");
}

// Each part keeps the sign of the whole: -3725 is -(3600 + 120 + 5) and gives -1, -2, -5. Hours
// are not wrapped at a day, so 90000 gives 25.
TEST(SecToTime, SplitsSecondsTruncatingTowardZero) {
  const struct {
    long seconds;
    short hours, minutes, secondsOut;
  } cases[] = {{0, 0, 0, 0},         {3661, 1, 1, 1},     {45296, 12, 34, 56},
               {86399, 23, 59, 59},  {-61, 0, -1, -1},    {-3725, -1, -2, -5},
               {90000, 25, 0, 0}};
  for (const auto& c : cases) {
    // None of the expected parts is 99, so an output the function left unset fails the comparison.
    short h = 99, m = 99, s = 99;
    VariantAbstract::SecToTime(c.seconds, &h, &m, &s);
    EXPECT_EQ(h, c.hours) << c.seconds;
    EXPECT_EQ(m, c.minutes) << c.seconds;
    EXPECT_EQ(s, c.secondsOut) << c.seconds;
  }
}

TEST_F(VariantMapping, VarPointerDesignatesTheWholeVariable) {
  SetVar("counter", host::LongintValue(1));
  auto variant = Wrap("counter", 2);
  // Allocated alone, so that a write past the record's 38 bytes is seen.
  auto block = std::make_unique<PointerBlock>();
  // The filling is not zero, so a member that GetVarPointer forgets to set shows up as 0x7E bytes
  // and not as a plausible 0.
  std::memset(block.get(), 0x7E, sizeof *block);
  PointerBlock* pointer = block.get();
  variant->GetVarPointer(pointer);
  // The call fills the caller's block and must leave the pointer aimed at it.
  EXPECT_EQ(pointer, block.get());
  EXPECT_EQ(block->pointerClass, 1);
  EXPECT_EQ(block->scope, 2);
  // The name is stored with its length in the first byte and the characters after it.
  EXPECT_EQ(block->u.name[0], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->u.name + 1), 7), "counter");
  // EXPECT_EQ binds references to its arguments, and a 38-byte record with a 32-bit member is
  // packed, so the member is copied to an aligned local first.
  const int32_t index = block->index;
  EXPECT_EQ(index, -1);
}

// Of the 50 characters 31 are kept, and the length byte must say 31 too, or a reader would run on
// past the name. The index must still be -1, which shows that the name did not spill into it.
TEST_F(VariantMapping, VarPointerCutsANameTooLongForTheRecord) {
  const std::string name(50, 'n');
  SetVar(name, host::LongintValue(1));
  auto variant = Wrap(name);
  auto block = std::make_unique<PointerBlock>();
  PointerBlock* pointer = block.get();
  variant->GetVarPointer(pointer);
  EXPECT_EQ(block->u.name[0], 31);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->u.name + 1), 31), std::string(31, 'n'));
  const int32_t index = block->index;
  EXPECT_EQ(index, -1);
}

TEST_F(VariantMapping, FieldPointerDesignatesTableAndField) {
  Host().Tables().AddField(2, 3, fieldLongint);
  const VariantField variant(2, 3, fieldLongint);
  auto block = std::make_unique<PointerBlock>();
  std::memset(block.get(), 0x7E, sizeof *block);
  PointerBlock* pointer = block.get();
  variant.GetVarPointer(pointer);
  EXPECT_EQ(block->pointerClass, 0);
  // Copied to locals for the same reason as the index above.
  const int16_t field = block->u.tableField.field;
  const int16_t table = block->u.tableField.table;
  EXPECT_EQ(field, 3);
  EXPECT_EQ(table, 2);
  // The host API has to recognise the filled record as a pointer to a field, beyond the single
  // members being right.
  EXPECT_EQ(PA_GetPointerKind(block.get()), kPointerField);
}
