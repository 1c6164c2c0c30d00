/*
 * Checks the plug-in's field calls against the emulated host's table store. A test writes through
 * a PA_Set call and inspects the stored value, or plants a value in the store and reads it back
 * through a PA_Get call, so an error made alike in both directions cannot cancel out. Host errors
 * are read from the shared sErrorCode, which later calls overwrite, so a check on it belongs right
 * after the call it concerns. Texts, blobs and pictures live in host handles, so their tests also
 * compare handle contents, and the text test counts live handles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge_fixture.h"
#include "hostapi/fields.h"
#include "hostapi/handles.h"
#include "table_store.h"

namespace {

// Table 3 holds one field of every kind.
constexpr int16_t kTable = 3;
// Numbers run on from 1 to 10. The tests use 40 as a field the host does not know, so it must stay
// out of this list.
enum FieldNumber : int16_t {
  kString = 1,
  kReal,
  kText,
  kPicture,
  kDate,
  kBoolean,
  kInteger,
  kLongint,
  kTime,
  kBlob,
};

}  // namespace

class FieldBridge : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // The length 80 and the index flag set here are what the properties test expects back.
    Tables().AddField(kTable, kString, fieldString, 80, true);
    Tables().AddField(kTable, kReal, fieldReal);
    Tables().AddField(kTable, kText, fieldText);
    Tables().AddField(kTable, kPicture, fieldPicture);
    Tables().AddField(kTable, kDate, fieldDate);
    Tables().AddField(kTable, kBoolean, fieldBoolean);
    Tables().AddField(kTable, kInteger, fieldInteger);
    Tables().AddField(kTable, kLongint, fieldLongint);
    Tables().AddField(kTable, kTime, fieldTime);
    Tables().AddField(kTable, kBlob, fieldBlob);
  }
  host::TableStore& Tables() { return Host().Tables(); }
  // Refers to the current record, so after NewRecord the same call reaches the new record's value.
  host::FieldValue& Value(int16_t field) { return Tables().Value(kTable, field); }
};

TEST_F(FieldBridge, PropertiesReportTheKindFromTheLow16BitsTheHostAnswers) {
  const struct {
    int16_t field;
    int32_t kind;
  } cases[] = {{kString, fieldString}, {kReal, fieldReal},       {kText, fieldText},
               {kPicture, fieldPicture}, {kDate, fieldDate},     {kBoolean, fieldBoolean},
               {kInteger, fieldInteger}, {kLongint, fieldLongint}, {kTime, fieldTime},
               {kBlob, fieldBlob}};
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a call that writes nothing fails the comparison.
    int32_t kind = 99;
    PA_GetFieldProperties(kTable, c.field, &kind, nullptr, nullptr, nullptr);
    EXPECT_EQ(kind, c.kind) << c.field;
    EXPECT_EQ(sErrorCode, 0);
  }

  Tables().NewRecord(kTable);
  int32_t kind = 0;
  int16_t length = 0;
  uint8_t indexed = 0;
  int32_t records = 0;
  PA_GetFieldProperties(kTable, kString, &kind, &length, &indexed, &records);
  EXPECT_EQ(length, 80);
  EXPECT_EQ(indexed, 1);
  // The table already had one record, and NewRecord made it two.
  EXPECT_EQ(records, 2);

  // An unknown field: the host's error, and the outputs as they were preset (kind -1).
  PA_GetFieldProperties(kTable, 40, &kind, &length, &indexed, &records);
  EXPECT_NE(sErrorCode, 0);
  EXPECT_EQ(kind, -1);
  // Length still held 80 from the call before, so 0 shows that the failed call overwrote it.
  EXPECT_EQ(length, 0);

  // Every output may be null, and the host is still asked exactly once.
  Host().ClearCalls();
  PA_GetFieldProperties(kTable, kReal, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Host().Calls(), std::vector<int32_t>{kSelFieldProperties});
}

TEST_F(FieldBridge, NumbersDatesAndTimesTravelInTheirOwnSlots) {
  PA_SetRealField(kTable, kReal, -2.5);
  PA_SetIntegerField(kTable, kInteger, -300);
  PA_SetLongintField(kTable, kLongint, 70000);
  PA_SetTimeField(kTable, kTime, 3661);
  PA_SetDateField(kTable, kDate, 29, 2, 2024);
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_EQ(Value(kReal).real, -2.5);
  EXPECT_EQ(Value(kInteger).integer, -300);
  EXPECT_EQ(Value(kLongint).longint, 70000);
  // A time is stored in the same longint member that a longint field uses.
  EXPECT_EQ(Value(kTime).longint, 3661);
  EXPECT_EQ(Value(kDate).day, 29);
  EXPECT_EQ(Value(kDate).month, 2);
  EXPECT_EQ(Value(kDate).year, 2024);

  // Fields act on the current record: a new one starts empty and the old one keeps its values.
  Tables().NewRecord(kTable);
  EXPECT_EQ(PA_GetLongintField(kTable, kLongint), 0);
  Value(kReal).real = 1e300;
  Value(kInteger).integer = 32767;
  Value(kLongint).longint = -1;
  Value(kTime).longint = 86399;
  Value(kDate).day = 1;
  Value(kDate).month = 12;
  Value(kDate).year = 1999;
  EXPECT_EQ(PA_GetRealField(kTable, kReal), 1e300);
  EXPECT_EQ(PA_GetIntegerField(kTable, kInteger), 32767);
  EXPECT_EQ(PA_GetLongintField(kTable, kLongint), -1);
  EXPECT_EQ(PA_GetTimeField(kTable, kTime), 86399);
  int16_t day = 0, month = 0, year = 0;
  PA_GetDateField(kTable, kDate, &day, &month, &year);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 1999);
  // Day and year may be null when only the month is wanted.
  PA_GetDateField(kTable, kDate, nullptr, &month, nullptr);
  EXPECT_EQ(month, 12);
  // Index 0 names the first record, which keeps its 70000 although the current record now holds
  // -1.
  EXPECT_EQ(Tables().Value(kTable, kLongint, 0).longint, 70000);
}

TEST_F(FieldBridge, BooleansAreTheLowByteOfA16BitValue) {
  const struct {
    // 0x0100 is not zero as a 16-bit value, but its low byte is, so it reads as false.
    int16_t raw;
    uint8_t read;
  } reads[] = {{0x0101, 1}, {0x0100, 0}, {0x0001, 1}, {0, 0}};
  for (const auto& c : reads) {
    Value(kBoolean).integer = c.raw;
    EXPECT_EQ(PA_GetBooleanField(kTable, kBoolean), c.read) << c.raw;
  }
  const struct {
    uint8_t written;
    int16_t raw;
  } writes[] = {{1, 1}, {0, 0}, {0xFF, -1}, {0x80, -128}};
  for (const auto& c : writes) {
    PA_SetBooleanField(kTable, kBoolean, c.written);
    EXPECT_EQ(Value(kBoolean).integer, c.raw) << int{c.written};
  }
}

TEST_F(FieldBridge, StringsAreConvertedAndALongOneIsCutToTheArea) {
  EXPECT_TRUE(PA_SetStringField(kTable, kString, "Zo\xEB"));  // ANSI
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_EQ(Tables().String(kTable, kString), "Zoë");

  Tables().SetString(kTable, kString, "naïve");
  char buffer[256];
  PA_GetStringField(kTable, kString, buffer);
  EXPECT_STREQ(buffer, "na\xEFve");

  // 200 characters: the area takes 81 of them and nothing beyond it is written.
  const std::string longer(200, 'x');
  // The input is 81 a's followed by 200 x's, so a single stored x would show a cut in the wrong
  // place. The false result is the only sign of the cut, since sErrorCode stays 0.
  EXPECT_FALSE(PA_SetStringField(kTable, kString, (std::string(81, 'a') + longer).c_str()));
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_EQ(Tables().String(kTable, kString), std::string(81, 'a'));
  // Exactly 81 characters still fit, which pins the limit from the other side. The field was
  // declared with length 80, so it is the area that sets the limit here.
  EXPECT_TRUE(PA_SetStringField(kTable, kString, std::string(81, 'b').c_str()));
}

TEST_F(FieldBridge, TextsAreCopiedOutAndWrittenInAHandleTheHostTakes) {
  Tables().SetText(kTable, kText, "déjà vu");
  const std::size_t live = Handles().LiveCount();
  // A null buffer asks for the length alone. It counts converted characters: 7 here, though the
  // UTF-8 literal takes 9 bytes.
  EXPECT_EQ(PA_GetTextField(kTable, kText, nullptr), 7);
  char buffer[8] = {0};
  EXPECT_EQ(PA_GetTextField(kTable, kText, buffer), 7);
  // The length is passed explicitly, so the check does not depend on a terminator after the text.
  EXPECT_EQ(std::string(buffer, 7), "d\xE9j\xE0 vu");
  // The field's handle stays the field's, and the reader's own copy is gone.
  EXPECT_EQ(Tables().Text(kTable, kText), "déjà vu");
  EXPECT_EQ(Handles().LiveCount(), live);

  const PA_Handle old = Value(kText).handle;
  PA_SetTextField(kTable, kText, "caf\xE9", 4);
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_EQ(Tables().Text(kTable, kText), "café");
  // Writing replaces the field's handle and the old one is released, so the live count ends where
  // it began.
  EXPECT_FALSE(Handles().IsLive(old));
  EXPECT_EQ(Handles().LiveCount(), live);

  // A text the host cannot make is not written: the field keeps its text.
  Handles().RefuseSizesAbove(2);
  // Both 8-byte values exceed the limit of 2, so no handle can be made for them.
  EXPECT_FALSE(PA_SetTextField(kTable, kText, "too long", 8));
  EXPECT_FALSE(PA_SetBlobField(kTable, kBlob, "too long", 8));
  Handles().RefuseSizesAbove(-1);
  EXPECT_EQ(Tables().Text(kTable, kText), "café");

  // A field that holds no text reads as an empty one, with no host error.
  Tables().SetHandle(kTable, kText, nullptr);
  // A leftover error is planted to show that the read clears it.
  sErrorCode = 5;
  EXPECT_EQ(PA_GetTextField(kTable, kText, buffer), 0);
  EXPECT_EQ(sErrorCode, 0);
}

TEST_F(FieldBridge, BlobsAndPicturesKeepEveryByteAndTheTrailer) {
  // The zero byte comes first, so any code that treated the value as a C string would see it as
  // empty.
  const char bytes[] = {'\0', '\x01', '\xFF', 'z'};
  PA_SetBlobField(kTable, kBlob, bytes, 4);
  EXPECT_EQ(Handles().Bytes(Value(kBlob).handle), std::string(bytes, 4));
  char out[8] = {0};
  EXPECT_EQ(PA_GetBlobField(kTable, kBlob, nullptr), 4);
  EXPECT_EQ(PA_GetBlobField(kTable, kBlob, out), 4);
  EXPECT_EQ(std::string(out, 4), std::string(bytes, 4));

  PA_SetPictureField(kTable, kPicture, bytes, 4, PA_PictureInfo{7, -8, 9});
  const std::string stored = Handles().Bytes(Value(kPicture).handle);
  // The 4 picture bytes are followed by a 6-byte trailer holding the three info values, two bytes
  // each.
  ASSERT_EQ(stored.size(), 10u);
  EXPECT_EQ(stored.substr(0, 4), std::string(bytes, 4));
  PA_PictureInfo info{0, 0, 0};
  // Clears the blob's identical bytes, which would otherwise let a picture read that copies
  // nothing pass.
  std::memset(out, 0, sizeof out);
  // The returned size leaves out the trailer: 4, not 10.
  EXPECT_EQ(PA_GetPictureField(kTable, kPicture, out, &info), 4);
  EXPECT_EQ(std::string(out, 4), std::string(bytes, 4));
  EXPECT_EQ(info.info1, 7);
  EXPECT_EQ(info.info2, -8);
  EXPECT_EQ(info.info3, 9);
}

// The host fills the value and reports an error: variable-length reads give nothing, numeric
// reads give the value field as the host left it.
TEST_F(FieldBridge, AReadTheHostFailsGivesAnEmptyResultForVariableLengthValues) {
  Tables().SetString(kTable, kString, "kept");
  Tables().SetText(kTable, kText, "kept");
  Tables().SetHandle(kTable, kBlob, Handles().NewFrom("kept"));
  // The six zero bytes stand in the trailer's place, so the stored picture is well formed and only
  // the host's error can make the read fail.
  Tables().SetHandle(kTable, kPicture, Handles().NewFrom(std::string("kept") + std::string(6, '\0')));
  Value(kLongint).longint = 41;
  for (int16_t field : {kString, kText, kBlob, kPicture, kLongint})
    Tables().FailReads(kTable, field, -43);

  char buffer[16];
  std::strcpy(buffer, "untouched");
  PA_GetStringField(kTable, kString, buffer);
  EXPECT_EQ(sErrorCode, -43);
  // A failed string read empties the buffer, whereas the failed text, blob and picture reads below
  // return 0 and leave it alone.
  EXPECT_STREQ(buffer, "");

  std::strcpy(buffer, "untouched");
  // Reset so that the -43 checked next must come from the text read and not from the string read
  // before it.
  sErrorCode = 0;
  EXPECT_EQ(PA_GetTextField(kTable, kText, buffer), 0);
  EXPECT_EQ(sErrorCode, -43);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(PA_GetBlobField(kTable, kBlob, buffer), 0);
  EXPECT_EQ(PA_GetPictureField(kTable, kPicture, buffer, nullptr), 0);
  EXPECT_STREQ(buffer, "untouched");

  // The number arrives despite the error, so a caller can tell a failed numeric read only by
  // sErrorCode.
  EXPECT_EQ(PA_GetLongintField(kTable, kLongint), 41);
  EXPECT_EQ(sErrorCode, -43);

  // A field the host does not know: nothing filled, so numbers read 0.
  EXPECT_EQ(PA_GetRealField(kTable, 40), 0.0);
  EXPECT_NE(sErrorCode, 0);
}
