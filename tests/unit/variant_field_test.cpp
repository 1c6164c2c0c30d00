/*
 * Exercises VariantField in both directions: UpdateBuffer copies a table field into a bound
 * buffer, and Update stores buffer bytes and a length entry back into the field. A test puts a
 * value in the store, wraps the field, usually builds BoundBuffers from the wrapper, runs a
 * transfer and checks the status, the bytes and the field. Order matters for pictures and BLOBs:
 * their buffer is sized from what the field holds when it is bound, so the value that sets the
 * size must be stored first. Text and string slots have a fixed size, 16000 and 256 bytes.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <functional>
#include <string>

#include "table_store.h"
#include "variant/variant_field.h"
#include "variant_fixture.h"

namespace {

// Table 4 holds one field of every kind, numbered by kind + 1.
constexpr int16_t kTable = 4;
// Setup, setters and readers all go through this mapping, so a kind is enough to find its field:
// kind 7 is field 8.
constexpr int16_t FieldOf(int32_t kind) { return static_cast<int16_t>(kind + 1); }
// A stored picture is its bytes followed by a PA_PictureInfo, which the transfers neither send nor
// count.
constexpr std::size_t kTrailer = sizeof(PA_PictureInfo);

}  // namespace

class VariantFieldTransfer : public VariantTest {
 protected:
  void SetUp() override {
    VariantTest::SetUp();
    // Kind 7 gets a real field too, so its refusal is tested on the kind and not on an absent
    // field. Only the string has a width, 80, which is what the cut cases for strings run into.
    for (int32_t kind : std::initializer_list<int32_t>{fieldString, fieldReal, fieldText, fieldPicture, fieldDate, fieldBoolean,
                         fieldInteger, fieldLongint, fieldTime, fieldBlob, 7})
      Tables().AddField(kTable, FieldOf(kind), kind, kind == fieldString ? 80 : 0);
  }
  host::TableStore& Tables() { return Host().Tables(); }
  // Returns a reference into the store, so tests set numbers, dates and times by assigning through
  // it.
  host::FieldValue& Value(int32_t kind) { return Tables().Value(kTable, FieldOf(kind)); }
  VariantField Wrap(int32_t kind) { return VariantField(kTable, FieldOf(kind), static_cast<PA_FieldKind>(kind)); }

  // The default info is not zero, so a trailer that reads as zeros after Update must have been
  // written by that transfer.
  void SetPicture(const std::string& bytes, PA_PictureInfo info = {1, 2, 3}) {
    Tables().SetHandle(kTable, FieldOf(fieldPicture),
                       Handles().NewFrom(bytes + std::string(reinterpret_cast<const char*>(&info), kTrailer)));
  }
  void SetBlob(const std::string& bytes) {
    Tables().SetHandle(kTable, FieldOf(fieldBlob), Handles().NewFrom(bytes));
  }
  void SetBinary(int32_t kind, const std::string& bytes) {
    if (kind == fieldPicture)
      SetPicture(bytes);
    else
      SetBlob(bytes);
  }
  // Strips the trailer so that pictures and BLOBs compare alike. A picture handle must hold at
  // least kTrailer bytes, because the subtraction is unsigned.
  std::string Binary(int32_t kind) {
    const std::string bytes = Handles().Bytes(Value(kind).handle);
    return kind == fieldPicture ? bytes.substr(0, bytes.size() - kTrailer) : bytes;
  }
  // The field's value as text, to compare values of any kind.
  std::string Describe(int32_t kind) {
    const host::FieldValue& v = Value(kind);
    switch (kind) {
      case fieldString: return Tables().String(kTable, FieldOf(kind));
      case fieldReal: return std::to_string(v.real);
      case fieldText: return Tables().Text(kTable, FieldOf(kind));
      case fieldPicture:
      case fieldBlob: return Binary(kind);
      case fieldDate: return std::to_string(v.day) + "/" + std::to_string(v.month) + "/" + std::to_string(v.year);
      // Only the low byte counts for a boolean, so anything above it in the shared integer member
      // is ignored.
      case fieldBoolean: return std::to_string(v.integer & 0xFF);
      case fieldInteger: return std::to_string(v.integer);
      // Serves both longint and time, since a time is kept as seconds in the longint member.
      default: return std::to_string(v.longint);
    }
  }
};

// Each case goes field to buffer, is blanked, then goes buffer to field, and must describe itself
// as it did at the start.
TEST_F(VariantFieldTransfer, EveryFieldKindRoundTripsThroughItsCLayout) {
  SQL_DATE_STRUCT leapDay{};
  leapDay.year = 2004;
  leapDay.month = 2;
  leapDay.day = 29;
  // 3725 seconds is 3600 + 120 + 5, hence 1:02:05 in the time case below.
  SQL_TIME_STRUCT time{};
  time.hour = 1;
  time.minute = 2;
  time.second = 5;
  // The row holds the exact bytes expected in the buffer, and the length is the entry expected
  // afterwards, 0 for kinds of fixed size. A string row ends in a terminator that its length
  // leaves out: "café" takes 5 bytes and reports 4, with é as the single byte E9. Text has no
  // terminator in its row. The numbers are chosen to need their full width: 300 does not fit one
  // byte, nor -70000 two.
  const struct {
    const char* label;
    int32_t kind;
    std::function<void()> set, blank;
    std::string row;
    int32_t length;
  } cases[] = {
      {"string", fieldString, [&] { Tables().SetString(kTable, FieldOf(fieldString), "café"); },
       [&] { Tables().SetString(kTable, FieldOf(fieldString), "x"); }, std::string("caf\xE9\0", 5), 4},
      {"real", fieldReal, [&] { Value(fieldReal).real = -0.5; }, [&] { Value(fieldReal).real = 0; },
       BytesOf(-0.5), 0},
      {"text", fieldText, [&] { Tables().SetText(kTable, FieldOf(fieldText), "café crème"); },
       [&] { Tables().SetText(kTable, FieldOf(fieldText), ""); }, "caf\xE9 cr\xE8me", 10},
      {"picture", fieldPicture, [&] { SetPicture("PICTURE"); }, [&] { SetPicture("?"); }, "PICTURE", 7},
      {"date", fieldDate, [&] {
         host::FieldValue& date = Value(fieldDate);
         date.day = 29;
         date.month = 2;
         date.year = 2004;
       },
       [&] { Value(fieldDate).day = 0; }, BytesOf(leapDay), 0},
      {"boolean", fieldBoolean, [&] { Value(fieldBoolean).integer = 1; },
       [&] { Value(fieldBoolean).integer = 0; }, "\x01", 0},
      {"integer -2", fieldInteger, [&] { Value(fieldInteger).integer = -2; },
       [&] { Value(fieldInteger).integer = 0; }, BytesOf(int16_t{-2}), 0},
      {"integer 300", fieldInteger, [&] { Value(fieldInteger).integer = 300; },
       [&] { Value(fieldInteger).integer = 0; }, BytesOf(int16_t{300}), 0},
      {"longint", fieldLongint, [&] { Value(fieldLongint).longint = -70000; },
       [&] { Value(fieldLongint).longint = 0; }, BytesOf(int32_t{-70000}), 0},
      {"time", fieldTime, [&] { Value(fieldTime).longint = 3725; }, [&] { Value(fieldTime).longint = 0; },
       BytesOf(time), 0},
      {"BLOB", fieldBlob, [&] { SetBlob(std::string("\0BLOB\0", 6)); }, [&] { SetBlob(""); },
       std::string("\0BLOB\0", 6), 6},
  };
  for (const auto& c : cases) {
    c.set();
    const std::string original = Describe(c.kind);
    VariantField variant = Wrap(c.kind);
    BoundBuffers b(variant);
    b.Mark();
    ASSERT_EQ(variant.UpdateBuffer(b.data.get(), b.rows), 0) << c.label;
    EXPECT_EQ(b.Row(0, 0, c.row.size()), c.row) << c.label;
    // Everything after the value must still carry the 0x55 that Mark put there.
    EXPECT_EQ(b.Row(0, 0, b.size).substr(c.row.size()), std::string(b.size - c.row.size(), '\x55'))
        << c.label << ": written past the value";
    // Update reads these entries next. For the fixed-size kinds the entry is 0 and the value must
    // still come back, so 0 is not taken for a NULL.
    b.FillEmptyLengths(variant);
    EXPECT_EQ(b.lengths[0], c.length) << c.label;

    // Without this, an Update that stored nothing would pass, as the field would still hold the
    // original.
    c.blank();
    ASSERT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), 0) << c.label;
    EXPECT_EQ(Describe(c.kind), original) << c.label;
  }
}

TEST_F(VariantFieldTransfer, AStringIsCutAtTheReportedLengthOnlyInsideTheSlot) {
  // The explicit count keeps the zero byte: 11 characters and their terminator.
  const std::string terminated = std::string("hello world\0", 12);
  const std::string unterminated(256, 'q');
  const struct {
    const char* label;
    std::string slot;
    SQLLEN entry;
    std::string stored;
    int16_t status;
  } cases[] = {
      {"a length inside the string", terminated, 5, "hello", kTransferDone},
      {"a length past the terminator", terminated, 200, "hello world", kTransferDone},
      {"NULL", terminated, SQL_NULL_DATA, "", kTransferDone},
      {"no total", terminated, SQL_NO_TOTAL, "hello world", kTransferDone},
      {"a length beyond the slot", terminated, 300, "hello world", kTransferDone},
      // The terminator goes inside the slot; the field's own area then holds 81 characters of
      // the 255, which is no whole value.
      {"no terminator, the slot's length", unterminated, 256, std::string(81, 'q'), kTransferDoesNotFit},
      {"no terminator, the last position", unterminated, 255, std::string(81, 'q'), kTransferDoesNotFit},
      {"81 characters", unterminated, 81, std::string(81, 'q'), kTransferDone},
  };
  VariantField variant = Wrap(fieldString);
  for (const auto& c : cases) {
    BoundBuffers b(variant);  // exactly 256 bytes
    std::memcpy(b.data.get(), c.slot.data(), c.slot.size());
    b.lengths[0] = c.entry;
    // A cut string is stored as well as reported, so the status and the field are both checked.
    ASSERT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), c.status) << c.label;
    EXPECT_EQ(Tables().String(kTable, FieldOf(fieldString)), c.stored) << c.label;
  }
  // With no length array only the terminator ends the string. The last case left 81 q's in the
  // field, so the old value cannot pass for the new one.
  BoundBuffers b(variant);
  std::memcpy(b.data.get(), terminated.data(), terminated.size());
  variant.Update(b.data.get(), nullptr, 1);
  EXPECT_EQ(Tables().String(kTable, FieldOf(fieldString)), "hello world");
}

TEST_F(VariantFieldTransfer, TextLengthsNeverReachOutsideTheSlot) {
  VariantField variant = Wrap(fieldText);
  const std::string full(16000, 'x');
  const struct {
    const char* label;
    std::string slot;
    SQLLEN entry;
    bool withLengths;
    std::string stored;
  } cases[] = {
      {"a length", "hello world", 5, true, "hello"},
      {"NULL", "hello world", SQL_NULL_DATA, true, ""},
      {"no length array", "hello world", 0, false, "hello world"},
      {"a truncated value", std::string(15999, 'y'), 20000, true, std::string(15999, 'y')},
      {"a full slot", full, SQL_NO_TOTAL, true, full},
  };
  for (const auto& c : cases) {
    BoundBuffers b(variant);  // exactly 16000 bytes
    // No terminator is copied, so the case without lengths relies on the rest of a fresh buffer
    // being zero. The full slot has no room for one and must still be stored whole, without
    // reading past byte 16000.
    std::memcpy(b.data.get(), c.slot.data(), c.slot.size());
    b.lengths[0] = c.entry;
    ASSERT_EQ(variant.Update(b.data.get(), c.withLengths ? b.lengths.get() : nullptr, b.rows), 0);
    EXPECT_EQ(Tables().Text(kTable, FieldOf(fieldText)), c.stored) << c.label;
  }
  // A text the host cannot make fails the transfer, and the field keeps what it held.
  BoundBuffers b(variant);
  // The last case left 16000 x's in the field. The 11 bytes here exceed the limit of 5, so the
  // transfer returns 1 and those x's must remain.
  std::memcpy(b.data.get(), "hello world", 11);
  b.lengths[0] = 11;
  Handles().RefuseSizesAbove(5);
  EXPECT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), 1);
  Handles().RefuseSizesAbove(-1);
  EXPECT_EQ(Tables().Text(kTable, FieldOf(fieldText)), full);
}

TEST_F(VariantFieldTransfer, PicturesAndBlobsTakeExactlyTheFetchedSize) {
  for (int32_t kind : std::initializer_list<int32_t>{fieldPicture, fieldBlob}) {
    const std::string label = kind == fieldPicture ? "picture" : "BLOB";
    // Stored before wrapping, to make the buffer 4096 bytes. An entry of 2048 then stores 2048
    // bytes, while 9000 is limited to 4096 and reported cut. SQL_NO_TOTAL gives no size, so the
    // whole buffer is stored and also counts as cut.
    SetBinary(kind, std::string(4096, '.'));
    VariantField variant = Wrap(kind);
    BoundBuffers b(variant);  // exactly 4096 bytes
    std::memset(b.data.get(), 'F', b.size);
    const struct {
      SQLLEN entry;
      std::size_t size;
      int16_t status;  // a value longer than the buffer is stored cut, and said so
    } cases[] = {{2048, 2048, kTransferDone},
                 {SQL_NULL_DATA, 0, kTransferDone},
                 {9000, 4096, kTransferDoesNotFit},
                 {SQL_NO_TOTAL, 4096, kTransferDoesNotFit},
                 {0, 0, kTransferDone}};
    for (const auto& c : cases) {
      b.lengths[0] = c.entry;
      EXPECT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), c.status) << label << " entry " << c.entry;
      EXPECT_EQ(Binary(kind), std::string(c.size, 'F')) << label << " entry " << c.entry;
    }
    if (kind == fieldPicture) {
      // The picture's trailer is made afresh: zeros.
      const std::string bytes = Handles().Bytes(Value(kind).handle);
      EXPECT_EQ(bytes.substr(bytes.size() - kTrailer), std::string(kTrailer, '\0'));
    }
    // Without a length array the field is left as it is.
    SetBinary(kind, "kept");
    // Binary data may contain zero bytes, so without an entry nothing marks where the value ends.
    EXPECT_EQ(variant.Update(b.data.get(), nullptr, b.rows), 0);
    EXPECT_EQ(Binary(kind), "kept") << label;

    // Bound while empty, the buffer holds no bytes: every value fetched is reported cut.
    SetBinary(kind, "");
    VariantField empty = Wrap(kind);
    BoundBuffers e(empty);
    e.lengths[0] = 5;
    EXPECT_EQ(empty.Update(e.data.get(), e.lengths.get(), e.rows), kTransferDoesNotFit) << label;
    // A NULL needs no bytes from the buffer, so it succeeds even where a value of 5 bytes cannot.
    e.lengths[0] = SQL_NULL_DATA;
    EXPECT_EQ(empty.Update(e.data.get(), e.lengths.get(), e.rows), kTransferDone) << label;
    EXPECT_EQ(Binary(kind), "") << label;
  }
}

TEST_F(VariantFieldTransfer, ValuesThatGrewAfterBindingAreCutAndReportedCut) {
  SetPicture(std::string(1000, '.'));
  SetBlob(std::string(1000, '.'));
  // The letters change exactly at the buffer's size, so a copy from the wrong offset would show
  // b's in the row.
  const std::string grown = std::string(1000, 'a') + std::string(2000, 'b');
  for (int32_t kind : std::initializer_list<int32_t>{fieldPicture, fieldBlob}) {
    VariantField variant = Wrap(kind);
    BoundBuffers b(variant);  // exactly 1000 bytes
    // The field grows to 3000 bytes after the 1000-byte buffer exists. GetStrLen then gives the
    // 1000 that were sent, and PresentVariantLength the 3000 the field holds.
    SetBinary(kind, grown);
    EXPECT_EQ(variant.UpdateBuffer(b.data.get(), b.rows), kTransferDoesNotFit);
    EXPECT_EQ(b.Row(0, 0, b.size), std::string(1000, 'a'));
    EXPECT_EQ(variant.GetStrLen(0), 1000);
    EXPECT_EQ(variant.PresentVariantLength(), 3000);

    // Bound while empty: nothing can be sent of what the field holds later.
    SetBinary(kind, "");
    VariantField empty = Wrap(kind);
    BoundBuffers e(empty);
    SetBinary(kind, "later");
    EXPECT_EQ(empty.UpdateBuffer(e.data.get(), e.rows), kTransferDoesNotFit);
    EXPECT_EQ(empty.PresentVariantLength(), 5);
  }
  const std::string text = std::string(16000, 't') + std::string(4000, 'u');
  // Text can be set before binding and still not fit, because its slot stays at 16000 bytes
  // whatever the field holds.
  Tables().SetText(kTable, FieldOf(fieldText), text);
  VariantField variant = Wrap(fieldText);
  BoundBuffers b(variant);
  EXPECT_EQ(variant.UpdateBuffer(b.data.get(), b.rows), kTransferDoesNotFit);
  EXPECT_EQ(b.Row(0, 0, b.size), std::string(16000, 't'));
  EXPECT_EQ(variant.GetStrLen(0), 16000);
  EXPECT_EQ(variant.PresentVariantLength(), 20000);
}

TEST_F(VariantFieldTransfer, ANullStoresTheKindsEmptyValue) {
  // Each field starts with something other than its empty value, so a NULL that was skipped would
  // be noticed.
  Value(fieldReal).real = 42.5;
  Value(fieldInteger).integer = 42;
  Value(fieldLongint).longint = 42;
  Value(fieldBoolean).integer = 1;
  Value(fieldDate).day = 29;
  Value(fieldTime).longint = 3600;
  const struct {
    int32_t kind;
    std::string empty;
  } cases[] = {{fieldReal, std::to_string(0.0)}, {fieldInteger, "0"}, {fieldLongint, "0"},
               {fieldBoolean, "0"}, {fieldDate, "0/0/0"}, {fieldTime, "0"}};
  for (const auto& c : cases) {
    VariantField variant = Wrap(c.kind);
    BoundBuffers b(variant);
    b.Mark();  // the previous row's bytes: the driver leaves them for a NULL
    b.lengths[0] = SQL_NULL_DATA;
    ASSERT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone) << c.kind;
    EXPECT_EQ(Describe(c.kind), c.empty) << "kind " << c.kind;
  }
}

TEST_F(VariantFieldTransfer, ATimeOutsideOneDayIsRefusedAndABooleanIsOneBit) {
  VariantField time = Wrap(fieldTime);
  // 86400 is the first second past the day, whose last is 86399. A refused time must leave the
  // marked buffer untouched.
  for (int32_t seconds : {-61, -1, 86400}) {
    Value(fieldTime).longint = seconds;
    BoundBuffers b(time);
    b.Mark();
    EXPECT_EQ(time.UpdateBuffer(b.data.get(), b.rows), kTransferDoesNotFit) << seconds;
    EXPECT_EQ(b.Row(0, 0, b.size), std::string(b.size, '\x55')) << seconds;
  }

  VariantField flag = Wrap(fieldBoolean);
  for (int byte : {0, 1, 2, 0xFF}) {
    BoundBuffers b(flag);
    b.data[0] = static_cast<char>(byte);
    ASSERT_EQ(flag.Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone);
    EXPECT_EQ(Value(fieldBoolean).integer, byte != 0 ? 1 : 0) << byte;
    // Writes the raw byte straight into the store, bypassing Update, so that UpdateBuffer has to
    // reduce 2 and 255 to 1 by itself.
    Value(fieldBoolean).integer = static_cast<int16_t>(byte);
    ASSERT_EQ(flag.UpdateBuffer(b.data.get(), b.rows), kTransferDone);
    EXPECT_EQ(b.data[0], byte != 0 ? 1 : 0) << byte;
  }
}

TEST_F(VariantFieldTransfer, KindsWithoutAMappingAreRefused) {
  VariantField variant = Wrap(7);
  char buffer[16] = {0};
  SQLLEN length = 4;
  EXPECT_EQ(variant.UpdateBuffer(buffer, 1), 1);
  EXPECT_EQ(variant.Update(buffer, &length, 1), 1);
  EXPECT_EQ(variant.GetStrLen(0), 0);
  VariantField longint = Wrap(fieldLongint);
  // A mapped kind gives the same status, 1, when there is no data buffer to read from.
  EXPECT_EQ(longint.Update(nullptr, &length, 1), 1);
}
