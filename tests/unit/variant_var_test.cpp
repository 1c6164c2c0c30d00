/*
 * Checks the copying of values between host variables and bound buffers. A typical test stores a
 * variable, wraps it, allocates BoundBuffers from the wrapper, and then calls UpdateBuffer to send
 * the value or Update to store what the buffer and its length entries hold. The wrapper reads the
 * variable again at each transfer but keeps the sizes of binding time, so many tests change the
 * variable in between. Scalars are overwritten, while arrays grow by the bound row count. The
 * tests also cover NULLs, cut values, refusals by the host and the byte-exact handling of pictures
 * and BLOBs.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pointers.h"
#include "variant/variant_indicator.h"
#include "variant/row_layout.h"
#include "variant_fixture.h"

namespace {

// Selectors as they appear in the host's call log. CallsOf counts them to show how often a
// transfer goes to the host.
constexpr int32_t kReadVariable = -19;
constexpr int32_t kWriteVariable = -20;

// A host value as text, to compare values of any kind.
std::string Describe(host::EmulatedHost& h, const PA_Variable& v) {
  // The kind is part of the text, so a value stored back with the wrong kind does not compare
  // equal. Reals are printed with six decimals, and a smaller difference would go unnoticed.
  switch (host::KindOf(v)) {
    case kindReal: return "real " + std::to_string(host::RealOf(v));
    case kindText: return "text " + host::TextOf(h.Handles(), v);
    case kindDate: {
      const host::HostDate d = host::DateOf(v);
      return "date " + std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
    }
    case kindBoolean: return host::BooleanOf(v) ? "true" : "false";
    case kindLongint: return "longint " + std::to_string(host::LongintOf(v));
    case kindTime: return "time " + std::to_string(host::TimeOf(v));
    case kindString: return "string " + host::StringOf(v);
    case kindPicture: return "picture " + host::PictureOf(h.Handles(), v);
    case kindBlob: return "blob " + host::BlobOf(h.Handles(), v);
    default: return "kind " + std::to_string(host::KindOf(v));
  }
}

// Element `i` of an array as text.
std::string ElementText(const host::EmulatedHost& h, const PA_Variable& a, int32_t i) {
  // Array kinds not listed here give "?", so two of their elements would compare equal whatever
  // they hold; add a case before comparing elements of another kind.
  switch (host::KindOf(a)) {
    case kindArrayReal: return std::to_string(host::ElementOf<double>(a, i));
    case kindArrayInteger: return std::to_string(host::ElementOf<int16_t>(a, i));
    case kindArrayLongint: return std::to_string(host::ElementOf<int32_t>(a, i));
    case kindArrayDate: {
      const auto d = host::ElementOf<host::HostDate>(a, i);
      return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
    }
    case kindArrayText: return host::TextElementOf(h, a, i);
    case kindArrayString: return host::StringElementOf(a, i);
    case kindArrayBoolean: return host::BooleanElementOf(a, i) ? "true" : "false";
    default: return "?";
  }
}

// The count leaves out element 0, so the valid indices run from 0 to the count itself.
int32_t CountOf(const PA_Variable& array) { return array.u.array.count; }

// A longint array whose elements 0 to n are `elements`.
PA_Variable Longints(host::HandleStore& h, const std::vector<int32_t>& elements) {
  // One less than the number of values, because element 0 is among them: {99} makes an array with
  // a count of 0. The list must therefore hold at least element 0.
  PA_Variable array = host::NewArray(h, kindArrayLongint, static_cast<int32_t>(elements.size()) - 1);
  for (std::size_t i = 0; i < elements.size(); ++i) host::PutElement(array, static_cast<int32_t>(i), elements[i]);
  return array;
}

// Takes year, month, day, the order of the SQL structure; host::DateValue takes day, month, year.
// The tables below use both side by side.
SQL_DATE_STRUCT Date(SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day) {
  SQL_DATE_STRUCT d{};
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

// The structure is three 16-bit members with no padding between them, so its six bytes can be
// compared directly with a buffer row.
SQL_TIME_STRUCT Time(int h, int m, int s) {
  SQL_TIME_STRUCT t{};
  t.hour = static_cast<SQLUSMALLINT>(h);
  t.minute = static_cast<SQLUSMALLINT>(m);
  t.second = static_cast<SQLUSMALLINT>(s);
  return t;
}

}  // namespace

// Gives the tests short forms of the helpers above. Element reads the variable afresh at each
// call, so it shows the state after the latest transfer.
class VariantVarTransfer : public VariantTest {
 protected:
  // The leading :: is needed: the member hides the function of the same name, and without it the
  // two-argument call would not compile.
  std::string Describe(const PA_Variable& v) { return ::Describe(Host(), v); }
  std::string Element(const std::string& name, int32_t i) { return ElementText(Host(), Var(name), i); }
};

// Each value goes out to the buffer, the variable is overwritten with a blank of the same kind,
// and Update must then bring the original back from the buffer and lengths alone.
TEST_F(VariantVarTransfer, ScalarsRoundTripThroughTheirCLayout) {
  host::HandleStore& h = Handles();
  // The longest string that fits the 256-byte slot together with its terminator.
  const std::string text255(255, 's');
  const struct {
    const char* label;
    std::function<PA_Variable()> original, blank;
    std::string row;  // what the buffer holds after the host-to-buffer copy
    int32_t length;   // what an empty length entry receives
  } cases[] = {
      {"real", [] { return host::RealValue(2.5); }, [] { return host::RealValue(0); }, BytesOf(2.5), 0},
      {"longint", [] { return host::LongintValue(-7); }, [] { return host::LongintValue(0); },
       BytesOf(int32_t{-7}), 0},
      {"boolean", [] { return host::BooleanValue(true); }, [] { return host::BooleanValue(false); },
       "\x01", 0},
      {"date", [] { return host::DateValue(31, 12, 2004); }, [] { return host::DateValue(0, 0, 0); },
       BytesOf(Date(2004, 12, 31)), 0},
      {"leap day", [] { return host::DateValue(29, 2, 2004); }, [] { return host::DateValue(1, 1, 1); },
       BytesOf(Date(2004, 2, 29)), 0},
      {"time", [] { return host::TimeValue(45296); }, [] { return host::TimeValue(0); },
       BytesOf(Time(12, 34, 56)), 0},
      {"late time", [] { return host::TimeValue(86398); }, [] { return host::TimeValue(0); },
       BytesOf(Time(23, 59, 58)), 0},
      // Ten characters, converted to the plug-in's character set, with no terminator.
      {"text", [&] { return host::TextValue(h, "café crème"); }, [&] { return host::TextValue(h, ""); },
       "caf\xE9 cr\xE8me", 10},
      {"string", [&] { return host::StringValue(text255); }, [] { return host::StringValue(""); },
       text255 + '\0', 255},
      {"picture", [&] { return host::PictureValue(h, "PICT", PA_PictureInfo{1, 2, 3}); },
       [&] { return host::PictureValue(h, "____", PA_PictureInfo{1, 2, 3}); }, "PICT", 4},
      {"BLOB", [&] { return host::BlobValue(h, std::string("B\0B\0B", 5)); },
       [&] { return host::BlobValue(h, "_____"); }, std::string("B\0B\0B", 5), 5},
  };
  for (const auto& c : cases) {
    SetVar("v", c.original());
    const std::string original = Describe(Var("v"));
    auto variant = Wrap("v");
    // The buffer has the size the wrapper asked for, so a text has 16000 bytes here and the
    // ten-character one must leave the other 15990 alone.
    BoundBuffers b(*variant);
    b.Mark();
    ASSERT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), 0) << c.label;
    // The comparison runs over the expected byte count, not up to a terminator: a text goes out
    // without one, and the BLOB has NUL bytes in the middle.
    EXPECT_EQ(b.Row(0, 0, c.row.size()), c.row) << c.label;
    EXPECT_EQ(b.Row(0, 0, b.size).substr(c.row.size()), std::string(b.size - c.row.size(), '\x55'))
        << c.label << ": written past the value";
    // Update needs these lengths: the text has no terminator in the buffer, so the 10 filled in
    // here is what ends it. Kinds of fixed size keep an entry of 0, which does not mean empty for
    // them.
    b.FillEmptyLengths(*variant);
    EXPECT_EQ(b.lengths[0], c.length) << c.label;

    // Without the blank the last comparison would pass even if Update did nothing.
    SetVar("v", c.blank());
    ASSERT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), 0) << c.label;
    EXPECT_EQ(Describe(Var("v")), original) << c.label;
  }
}

// A NULL is known from its length entry alone, and the data bytes must not be looked at. The
// stored result is the zero of the kind, such as 0/0/0 for a date, and not the value the variable
// held before.
TEST_F(VariantVarTransfer, ANullStoresTheKindsEmptyValue) {
  // The buffer still holds the previous row: for a NULL the driver leaves it as it was.
  const struct {
    const char* label;
    PA_Variable before;
    std::string staleRow;
    std::string stored;
  } scalars[] = {
      {"real", host::RealValue(42.5), BytesOf(2.5), "real 0.000000"},
      {"longint", host::LongintValue(42), BytesOf(int32_t{42}), "longint 0"},
      {"boolean", host::BooleanValue(true), "\x01", "false"},
      {"date", host::DateValue(29, 2, 2004), BytesOf(Date(2004, 2, 29)), "date 0/0/0"},
      {"time", host::TimeValue(3600), BytesOf(Time(1, 0, 0)), "time 0"},
  };
  for (const auto& c : scalars) {
    SetVar("v", c.before);
    auto variant = Wrap("v");
    BoundBuffers b(*variant);
    // The stale value differs from the kind's empty value, so an Update that ignored the
    // SQL_NULL_DATA entry would be caught.
    std::memcpy(b.data.get(), c.staleRow.data(), c.staleRow.size());
    b.lengths[0] = SQL_NULL_DATA;
    ASSERT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone) << c.label;
    EXPECT_EQ(Describe(Var("v")), c.stored) << c.label;
  }

  // Appended rows: row 0 holds a value, row 1 is a NULL over stale bytes.
  host::HandleStore& h = Handles();
  const struct {
    const char* label;
    std::function<PA_Variable()> make;
    std::string empty;
  } arrays[] = {
      {"real", [&] { return host::ArrayOf<double>(h, kindArrayReal, {0, 1, 2}); }, "0.000000"},
      {"integer", [&] { return host::ArrayOf<int16_t>(h, kindArrayInteger, {0, 1, 2}); }, "0"},
      {"longint", [&] { return host::ArrayOf<int32_t>(h, kindArrayLongint, {0, 1, 2}); }, "0"},
      {"date", [&] { return host::ArrayOf<host::HostDate>(h, kindArrayDate, {{}, {1, 1, 1}, {1, 1, 1}}); },
       "0/0/0"},
      {"boolean", [&] { return host::BooleanArray(h, {false, true, true}); }, "false"},
  };
  for (const auto& c : arrays) {
    SetVar("a", c.make());
    auto variant = Wrap("a");
    BoundBuffers b(*variant);
    b.Mark();
    // Row 0 keeps an entry of 0 and so counts as a value, made of the 0x55 bytes from Mark.
    b.lengths[1] = SQL_NULL_DATA;
    ASSERT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone) << c.label;
    // The array has two elements when it is bound, so rows 0 and 1 are appended as elements 3 and
    // 4.
    EXPECT_NE(Element("a", 3), c.empty) << c.label << ": the row with a value";
    EXPECT_EQ(Element("a", 4), c.empty) << c.label;
  }
}

// The hour, minute and second of the SQL structure are unsigned. A time of -61 splits into 0, -1,
// -1, and each -1 would go out as 65535. The limits are tested on both sides: 0 and 86399 pass, -1
// and 86400 are refused.
TEST_F(VariantVarTransfer, ATimeOutsideOneDayIsRefusedAndNotWritten) {
  const struct {
    int32_t seconds;
    int16_t status;
    std::string row;
  } cases[] = {
      {0, kTransferDone, BytesOf(Time(0, 0, 0))},
      {86399, kTransferDone, BytesOf(Time(23, 59, 59))},
      {-1, kTransferDoesNotFit, std::string(6, '\x55')},
      {-61, kTransferDoesNotFit, std::string(6, '\x55')},
      {86400, kTransferDoesNotFit, std::string(6, '\x55')},
      {100000, kTransferDoesNotFit, std::string(6, '\x55')},
  };
  for (const auto& c : cases) {
    SetVar("t", host::TimeValue(c.seconds));
    auto variant = Wrap("t");
    BoundBuffers b(*variant);
    b.Mark();
    EXPECT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), c.status) << c.seconds;
    // A refused time leaves the 0x55 bytes from Mark in place, so no half-converted row is left
    // behind.
    EXPECT_EQ(b.Row(0, 0, 6), c.row) << c.seconds;
  }
}

// 0x80 and 0xFF are negative in a signed char, so a check for values above zero would take them
// for false.
TEST_F(VariantVarTransfer, AnyNonZeroByteIsTrue) {
  for (int byte : {0, 1, 2, 0x80, 0xFF}) {
    const int expected = byte != 0 ? 1 : 0;
    SetVar("flag", host::BooleanValue(false));
    auto flag = Wrap("flag");
    BoundBuffers b(*flag);
    b.data[0] = static_cast<char>(byte);
    ASSERT_EQ(flag->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone);
    // The host's byte is compared itself, to show that the fetched byte is stored as 1 and not
    // copied as it came.
    EXPECT_EQ(Var("flag").u.boolean, expected) << byte;
    // A boolean byte the host holds goes out as SQL_C_BIT takes it: 0 or 1.
    PA_Variable raw = host::BooleanValue(false);
    // The byte is written straight into the value, so that the variable holds it unchanged, for
    // example 0x80.
    raw.u.boolean = static_cast<uint8_t>(byte);
    SetVar("flag", raw);
    ASSERT_EQ(flag->UpdateBuffer(b.data.get(), b.rows), kTransferDone);
    EXPECT_EQ(b.data[0], expected) << byte;

    SetVar("flags", host::BooleanArray(Handles(), {false}));
    auto flags = Wrap("flags");
    ASSERT_EQ(flags->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone);
    EXPECT_EQ(host::BooleanElementOf(Var("flags"), 1), expected != 0) << byte;
  }
}

// The wrapper keeps the variable's name, not its value: it is built while the price is 1.0 and
// still sends the 2.5 set later.
TEST_F(VariantVarTransfer, EachTransferReadsTheVariableAgainAndWritesItOnce) {
  SetVar("price", host::RealValue(1.0));
  auto variant = Wrap("price");
  BoundBuffers b(*variant);
  SetVar("price", host::RealValue(2.5));
  // Clears the calls made by the set-up, so that the counts below belong to the one transfer.
  Host().ClearCalls();
  variant->UpdateBuffer(b.data.get(), b.rows);
  EXPECT_EQ(ReadRow<double>(b.data.get()), 2.5);
  EXPECT_EQ(CallsOf(kReadVariable), 1);

  WriteRow(b.data.get(), 7.25);
  Host().ClearCalls();
  EXPECT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), 0);
  EXPECT_EQ(host::RealOf(Var("price")), 7.25);
  // Storing also reads the variable once, so an Update costs one read and one write.
  EXPECT_EQ(CallsOf(kReadVariable), 1);
  EXPECT_EQ(CallsOf(kWriteVariable), 1);
}

TEST_F(VariantVarTransfer, AnInterprocessVariableIsReachedByItsScope) {
  // A pointer to an interprocess variable names it without the prefix; a process variable of the
  // same name must not be reached instead.
  Variables().Set("shared", host::LongintValue(41), true);
  SetVar("shared", host::LongintValue(-1));
  // Built directly because Wrap looks up the process variable by name and would pass on the wrong
  // value. The scope of 2 is what leads the transfers to the interprocess one.
  VariantVar variant("shared", Variables().Get("shared", true), kindLongint, 2);
  BoundBuffers b(variant);
  variant.UpdateBuffer(b.data.get(), b.rows);
  EXPECT_EQ(ReadRow<int32_t>(b.data.get()), 41);
  WriteRow(b.data.get(), int32_t{42});
  ASSERT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), 0);
  EXPECT_EQ(host::LongintOf(Variables().Get("shared", true)), 42);
  // The process variable of the same name still has its own value, so neither transfer touched it.
  EXPECT_EQ(host::LongintOf(Var("shared")), -1);

  PointerBlock pointer{};
  PointerBlock* target = &pointer;
  variant.GetVarPointer(target);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pointer.u.name + 1), pointer.u.name[0]), "shared");
  EXPECT_EQ(pointer.scope, 2);
}

TEST_F(VariantVarTransfer, AVariableIsFoundByThePointersNameInEitherMode) {
  // A binding keeps the name as the pointer holds it, in the host's characters; the transfers
  // must reach that variable whether the database runs interpreted or compiled.
  const struct {
    const char* label;
    std::string name;
    PointerBlock pointer;
    bool interprocess;
  } cases[] = {
      {"process", "prix_été", host::VariablePointer("prix_été"), false},
      {"interprocess", "prix_été", host::InterprocessPointer("prix_été"), true},
      // π has no counterpart in the plug-in's characters: a name converted through them would
      // reach "v?" instead.
      {"a character the plug-in's set lacks", "vπ", host::VariablePointer("vπ"), false},
      {"the same, interprocess", "vπ", host::InterprocessPointer("vπ"), true},
  };
  // Each case runs in both modes, since the way a variable is found by name may depend on the
  // mode, and the label carries the mode into the messages.
  for (bool compiled : {false, true}) {
    Variables().SetCompiled(compiled);
    for (const auto& c : cases) {
      const std::string label = std::string(c.label) + (compiled ? ", compiled" : ", interpreted");
      Variables().Set(c.name, host::LongintValue(41), c.interprocess);
      // The same name in the other scope holds -1. Reading from the wrong scope gives -1 instead
      // of 41, and writing to it would replace the -1 checked at the end.
      Variables().Set(c.name, host::LongintValue(-1), !c.interprocess);
      // The characters are taken from the pointer record, with the first byte as their count,
      // because that is the form in which a binding gets the name.
      const std::string hostName(reinterpret_cast<const char*>(c.pointer.u.name + 1), c.pointer.u.name[0]);
      VariantVar variant(hostName.c_str(), Variables().Get(c.name, c.interprocess), kindLongint,
                         static_cast<char>(c.pointer.scope));
      BoundBuffers b(variant);
      variant.UpdateBuffer(b.data.get(), b.rows);
      EXPECT_EQ(ReadRow<int32_t>(b.data.get()), 41) << label;
      WriteRow(b.data.get(), int32_t{42});
      ASSERT_EQ(variant.Update(b.data.get(), b.lengths.get(), b.rows), 0) << label;
      EXPECT_EQ(host::LongintOf(Variables().Get(c.name, c.interprocess)), 42) << label;
      EXPECT_EQ(host::LongintOf(Variables().Get(c.name, !c.interprocess)), -1) << label;

      // A pointer rebuilt from the wrapper holds the host's bytes again.
      PointerBlock rebuilt{};
      PointerBlock* target = &rebuilt;
      variant.GetVarPointer(target);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rebuilt.u.name + 1), rebuilt.u.name[0]), hostName)
          << label;
    }
  }
  // A transfer that converted the name would have written to "v?", so no such variable may exist
  // in either scope.
  EXPECT_FALSE(Variables().Has("v?"));
  EXPECT_FALSE(Variables().Has("v?", true));
}

// The value has 20000 characters and the slot 16000, so 15000 a's and the first 1000 b's go out.
// GetStrLen gives the length of what was sent, while PresentVariantLength gives what the whole
// value would need.
TEST_F(VariantVarTransfer, ATextLongerThanItsSlotIsCutAndReportedCut) {
  const std::string text = std::string(15000, 'a') + std::string(5000, 'b');
  SetVar("memo", host::TextValue(Handles(), text));
  auto variant = Wrap("memo");
  BoundBuffers b(*variant);  // exactly 16000 bytes
  EXPECT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), kTransferDoesNotFit);
  EXPECT_EQ(b.Row(0, 0, 16000), text.substr(0, 16000));
  EXPECT_EQ(variant->GetStrLen(0), 16000);
  EXPECT_EQ(variant->GetVariantLength(), 16000);
  EXPECT_EQ(variant->PresentVariantLength(), 20000);

  // Sent back with the length the binding reported: the 16000 characters the buffer holds.
  b.FillEmptyLengths(*variant);
  // FillEmptyLengths put 16000 into the entry. The slot is full to its last byte and has no
  // terminator, so this entry and the slot size are what end the text.
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  EXPECT_EQ(host::TextOf(Handles(), Var("memo")), text.substr(0, 16000));

  // In an array, the cut keeps the long text out of the next row.
  SetVar("memos", host::TextArray(Host(), {"", text, "next"}));
  auto array = Wrap("memos");
  BoundBuffers rows(*array);
  // One cut element is enough to make the whole transfer report that it did not fit, though the
  // other row went out complete.
  EXPECT_EQ(array->UpdateBuffer(rows.data.get(), rows.rows), kTransferDoesNotFit);
  EXPECT_EQ(rows.Row(1, 16000, 4), "next");
  // For an array the present length is the row count times the longest element, so the
  // four-character "next" is counted as 20000 too.
  EXPECT_EQ(array->PresentVariantLength(), 2 * 20000);
  EXPECT_EQ(array->GetStrLen(0), 16000);
  EXPECT_EQ(array->GetStrLen(1), 4);
}

// A driver reports the full length of a value it had to cut, so an entry can exceed the slot. The
// stored text must end at the entry, the terminator or the slot's end, whichever applies first.
TEST_F(VariantVarTransfer, LengthEntriesNeverMakeTheHostReadOutsideTheRow) {
  const std::string terminated = std::string("hello world\0", 12);
  const std::string full(16000, 'x');
  // What a driver leaves when it cuts a text: 15999 characters and its own terminator in the last
  // byte. The terminator must not end up in the stored text, even when the entry says 16000 or
  // more.
  const std::string truncated = std::string(15999, 'y') + '\0';
  const struct {
    const char* label;
    std::string slot;  // what the driver left at the row's start (the rest is zeros)
    SQLLEN entry;
    std::string text, string;  // what a text and a string variable then hold
  } cases[] = {
      {"a length inside the slot", terminated, 5, "hello", "hello world"},
      {"NULL", terminated, SQL_NULL_DATA, "", ""},
      {"NUL-terminated", terminated, SQL_NTS, "hello world", "hello world"},
      {"no total", terminated, SQL_NO_TOTAL, "hello world", "hello world"},
      {"the full length of a truncated value", truncated, 20000, std::string(15999, 'y'),
       std::string(255, 'y')},
      // The slot's own size: the driver's terminator fills its last byte and is not stored.
      {"a length of exactly the slot", truncated, 16000, std::string(15999, 'y'),
       std::string(255, 'y')},
      {"a slot without a terminator", full, SQL_NO_TOTAL, full, std::string(255, 'x')},
      {"a length beyond the slot, no terminator", full, 40000, full, std::string(255, 'x')},
  };
  SetVar("t", host::TextValue(Handles(), "old"));
  SetVar("s", host::StringValue("old"));
  // One wrapper serves all the cases, but each case gets new zeroed buffers, so no bytes of a
  // previous slot can act as data or as a terminator.
  auto text = Wrap("t");
  auto string = Wrap("s");
  for (const auto& c : cases) {
    BoundBuffers tb(*text);
    std::memcpy(tb.data.get(), c.slot.data(), c.slot.size());
    tb.lengths[0] = c.entry;
    ASSERT_EQ(text->Update(tb.data.get(), tb.lengths.get(), tb.rows), 0);
    EXPECT_EQ(host::TextOf(Handles(), Var("t")), c.text) << c.label;

    BoundBuffers sb(*string);  // exactly 256 bytes
    // The string's slot has 256 bytes, so the longer slots are copied only as far as they fit.
    std::memcpy(sb.data.get(), c.slot.data(), std::min<std::size_t>(c.slot.size(), sb.size));
    sb.lengths[0] = c.entry;
    ASSERT_EQ(string->Update(sb.data.get(), sb.lengths.get(), sb.rows), 0);
    // A positive entry does not shorten a string: with an entry of 5 the text becomes "hello"
    // while the string keeps "hello world". A string ends at its terminator or after 255
    // characters, and a NULL empties it.
    EXPECT_EQ(host::StringOf(Var("s")), c.string) << c.label;
  }
  // Without a length array a text ends at the terminator.
  BoundBuffers tb(*text);
  std::memcpy(tb.data.get(), terminated.data(), terminated.size());
  text->Update(tb.data.get(), nullptr, 1);
  EXPECT_EQ(host::TextOf(Handles(), Var("t")), "hello world");
}

// The buffer has the row count of binding time, while the array may have any size when it is sent.
// Elements beyond the bound rows are left out: bound while empty, the buffer has one row and takes
// only the 7 of {99, 7, 8}.
TEST_F(VariantVarTransfer, ArrayRowsAreThePresentElementsUpToTheRowCount) {
  // Rows with no element go as NULL: zeros in the buffer, SQL_NULL_DATA as their length.
  const struct {
    const char* label;
    std::vector<int32_t> atBinding, present;  // element 0 first
    std::string rows;                          // row values, then their lengths
  } cases[] = {
      {"as bound", {99, 1, 2, 3}, {99, 1, 2, 3}, "1,2,3 0,0,0"},
      {"grown", {99, 1, 2, 3}, {99, 1, 2, 3, 4, 5}, "1,2,3 0,0,0"},  // element 0 is never sent
      {"shrunk", {99, 1, 2, 3}, {99, 1}, "1,0,0 0,-1,-1"},
      {"emptied", {99, 1, 2, 3}, {99}, "0,0,0 -1,-1,-1"},
      {"bound while empty", {99}, {99, 7, 8}, "7 0"},
      {"empty", {99}, {99}, "0 -1"},
  };
  for (const auto& c : cases) {
    SetVar("n", Longints(Handles(), c.atBinding));
    auto variant = Wrap("n");
    BoundBuffers b(*variant);
    // Replaces the array after the buffers are allocated, so the wrapper meets a size it was not
    // built with.
    SetVar("n", Longints(Handles(), c.present));
    // With the buffer marked, a zero in a row without an element proves that the transfer wrote
    // it. Stale bytes would otherwise be sent along with the row.
    b.Mark();
    ASSERT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), kTransferDone) << c.label;
    // The lengths start at 0, so each one shown below comes from GetStrLen: 0 for a present
    // longint, -1 for a row with no element.
    b.FillEmptyLengths(*variant);
    std::string values, lengths;
    for (long row = 0; row < b.rows; ++row) {
      values += (row ? "," : "") + std::to_string(ReadRow<int32_t>(b.data.get() + 4 * row));
      lengths += (row ? "," : "") + std::to_string(b.lengths[row]);
    }
    EXPECT_EQ(values + " " + lengths, c.rows) << c.label;
  }

  // Texts and strings the same; an indicator array sends its present elements and 0 after them,
  // so the binding fills those rows from the value.
  SetVar("t", host::TextArray(Host(), {"", "a", "b", "c"}));
  SetVar("i", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 5, 6, 7}));
  auto texts = Wrap("t");
  auto indicator = Wrap<VariantIndicator>("i");
  BoundBuffers tb(*texts);
  SetVar("t", host::TextArray(Host(), {"", "a"}));
  SetVar("i", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 5}));
  // The indicator goes first and the value's own lengths come last, because FillEmptyLengths
  // touches only entries that are still 0. Row 0 keeps the 5 the host gave, although the text "a"
  // has one character.
  EXPECT_EQ(indicator->UpdateBuffer(tb.lengths.get(), tb.rows), kTransferDone);
  EXPECT_EQ(texts->UpdateBuffer(tb.data.get(), tb.rows), kTransferDone);
  tb.FillEmptyLengths(*texts);
  EXPECT_EQ(tb.lengths[0], 5);
  EXPECT_EQ(tb.lengths[1], SQL_NULL_DATA);
  EXPECT_EQ(tb.lengths[2], SQL_NULL_DATA);
  // The whole slot is cleared, not just its first byte.
  EXPECT_EQ(tb.Row(1, 16000, 16000), std::string(16000, '\0'));
  SetVar("s", host::StringArray(Handles(), 81, {"", "ab", "cd"}));
  auto strings = Wrap("s");
  SetVar("s", host::StringArray(Handles(), 81, {"", "ab"}));
  // With the array cut to one element, row 0 still has a value and gives SQL_NTS, while row 1 has
  // none and counts as NULL.
  EXPECT_EQ(strings->GetStrLen(0), SQL_NTS);
  EXPECT_EQ(strings->GetStrLen(1), SQL_NULL_DATA);
}

// Rows lie at a fixed stride: 1 byte for booleans, 16000 for texts, 256 for strings and 6 for
// dates. Row n comes from element n + 1.
TEST_F(VariantVarTransfer, ArrayRowsFollowTheirKindsLayout) {
  SetVar("flags", host::BooleanArray(Handles(), {false, true, false, true, true}));
  auto flags = Wrap("flags");
  BoundBuffers fb(*flags);
  flags->UpdateBuffer(fb.data.get(), fb.rows);
  // Four rows from five values, since element 0 is not sent. The length is given because the
  // expected bytes contain a zero.
  EXPECT_EQ(fb.Row(0, 1, 4), std::string("\x01\x00\x01\x01", 4));

  SetVar("texts", host::TextArray(Host(), {"", "abc", "defghij"}));
  auto texts = Wrap("texts");
  BoundBuffers tb(*texts);
  texts->UpdateBuffer(tb.data.get(), tb.rows);
  EXPECT_EQ(tb.Row(0, 16000, 3), "abc");
  EXPECT_EQ(tb.Row(1, 16000, 7), "defghij");
  EXPECT_EQ(texts->GetStrLen(0), 3);
  EXPECT_EQ(texts->GetStrLen(1), 7);
  // All rows' empty entries in one reading of the variable; a set entry stays, a row past the
  // array is NULL.
  SQLLEN entries[3] = {0, 99, 0};
  Host().ClearCalls();
  // Filling three entries with GetStrLen would read the variable row by row; this call must do it
  // in one reading. The 99 stands for a length that the host has already given.
  texts->FillStrLens(entries, 3);
  EXPECT_EQ(entries[0], 3);
  EXPECT_EQ(entries[1], 99);
  EXPECT_EQ(entries[2], SQL_NULL_DATA);
  // The log was cleared just before, so this counts the reads of FillStrLens alone.
  EXPECT_EQ(std::count(Host().Calls().begin(), Host().Calls().end(), kSelReadVariable), 1);

  SetVar("names", host::StringArray(Handles(), 81, {"", "ab", "cde"}));
  auto names = Wrap("names");
  BoundBuffers nb(*names);
  names->UpdateBuffer(nb.data.get(), nb.rows);
  // A string row takes 256 bytes in the buffer although the host's elements have 81, and the
  // terminator goes out with the characters.
  EXPECT_EQ(nb.Row(1, 256, 4), std::string("cde\0", 4));
  EXPECT_EQ(names->GetStrLen(0), SQL_NTS);
  EXPECT_EQ(names->GetStrLen(1), 3);

  SetVar("days", host::ArrayOf<host::HostDate>(Handles(), kindArrayDate, {{}, {29, 2, 2004}}));
  auto days = Wrap("days");
  BoundBuffers db(*days);
  days->UpdateBuffer(db.data.get(), db.rows);
  EXPECT_EQ(db.Row(0, 6, 6), BytesOf(Date(2004, 2, 29)));
}

// Update appends to an array and never overwrites the elements it has. A longint array {9, -1, 0,
// 1 << 30} becomes {9, -1, 0, 1 << 30, -1, 0, 1 << 30}; the 9 in element 0 is not repeated,
// because it was not sent.
TEST_F(VariantVarTransfer, EveryArrayKindRoundTripsByAppending) {
  host::HandleStore& h = Handles();
  const struct {
    const char* label;
    std::function<PA_Variable()> make;
  } cases[] = {
      {"real", [&] { return host::ArrayOf<double>(h, kindArrayReal, {9.5, 1.5, -2.25, 3e10}); }},
      {"integer", [&] { return host::ArrayOf<int16_t>(h, kindArrayInteger, {9, -2, 300, 32767}); }},
      {"longint", [&] { return host::ArrayOf<int32_t>(h, kindArrayLongint, {9, -1, 0, 1 << 30}); }},
      {"date", [&] {
         return host::ArrayOf<host::HostDate>(h, kindArrayDate,
                                               {{1, 1, 1}, {31, 12, 2004}, {29, 2, 2000}, {0, 0, 0}});
       }},
      {"text", [&] { return host::TextArray(Host(), {"zero", "one", "", "trois é"}); }},
      {"string", [&] { return host::StringArray(h, 81, {"zero", "one", "", std::string(80, 's')}); }},
      {"boolean", [&] { return host::BooleanArray(h, {true, true, false, true}); }},
  };
  for (const auto& c : cases) {
    SetVar("a", c.make());
    auto variant = Wrap("a");
    BoundBuffers b(*variant);
    ASSERT_EQ(b.rows, 3) << c.label;
    variant->UpdateBuffer(b.data.get(), b.rows);
    // The texts go out without a terminator, so their lengths must be in place before they are
    // stored again.
    b.FillEmptyLengths(*variant);
    // Taken as text before Update, because the variable has changed by the time of the comparison.
    const std::string before[] = {Element("a", 0), Element("a", 1), Element("a", 2), Element("a", 3)};
    ASSERT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), 0) << c.label;
    ASSERT_EQ(CountOf(Var("a")), 6) << c.label;
    for (int32_t i = 0; i <= 3; ++i) EXPECT_EQ(Element("a", i), before[i]) << c.label << " kept " << i;
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Element("a", 3 + i), before[i]) << c.label << " row " << i;
  }
}

// An array bound while empty still gets a buffer of one row. The wrapper keeps that row count as
// the array grows, so each call adds one element and leaves the earlier ones alone.
TEST_F(VariantVarTransfer, AnEmptyArrayCollectsOneRowPerCall) {
  SetVar("ids", host::NewArray(Handles(), kindArrayLongint, 0));
  auto variant = Wrap("ids");
  BoundBuffers b(*variant);
  ASSERT_EQ(b.rows, 1);
  for (int32_t id : {10, 20, 30}) {
    WriteRow(b.data.get(), id);
    ASSERT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), 0);
  }
  ASSERT_EQ(CountOf(Var("ids")), 3);
  EXPECT_EQ(Element("ids", 1) + Element("ids", 2) + Element("ids", 3), "102030");
}

// The row count stays at the 5 of binding time, although the array has 10 elements when the second
// call starts. The count goes from 5 to 10 and then to 15, and not to 20.
TEST_F(VariantVarTransfer, ABoundArrayGrowsByItsRowCountAtEveryCall) {
  SetVar("ids", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 1, 2, 3, 4, 5}));
  auto variant = Wrap("ids");
  BoundBuffers b(*variant);
  for (long row = 0; row < b.rows; ++row) WriteRow(b.data.get() + 4 * row, static_cast<int32_t>(60 + row));
  // Without this the calls made while the array was set up and wrapped would be counted as well.
  Host().ClearCalls();
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  // One read and one write of the variable for all five rows.
  EXPECT_EQ(CallsOf(kReadVariable), 1);
  EXPECT_EQ(CallsOf(kWriteVariable), 1);
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  ASSERT_EQ(CountOf(Var("ids")), 15);
  EXPECT_EQ(Element("ids", 5), "5");
  // Elements 6 to 10 hold the first call's rows, 60 to 64, and elements 11 to 15 hold them again
  // from the second call.
  EXPECT_EQ(Element("ids", 6), "60");
  EXPECT_EQ(Element("ids", 10), "64");
  EXPECT_EQ(Element("ids", 15), "64");
}

// Each row ends by its own entry: "abcdef" with 3 gives "abc", SQL_NTS stops at the terminator,
// and a NULL gives an empty text whatever the slot holds.
TEST_F(VariantVarTransfer, AppendedTextsTakeTheirOwnRowsLength) {
  SetVar("t", host::TextArray(Host(), {"", "", "", "", "", ""}));
  auto variant = Wrap("t");
  BoundBuffers b(*variant);
  ASSERT_EQ(b.rows, 5);
  // The last row fills its slot with no terminator: nothing after it may be read (no next row
  // stops a search that runs past the buffer).
  const std::string slots[] = {"abcdef", "hello world", "ignored", std::string(15999, 'y'),
                               std::string(16000, 'z')};
  const SQLLEN entries[] = {3, SQL_NTS, SQL_NULL_DATA, 20000, 20000};
  for (long row = 0; row < 5; ++row) {
    // The copy brings no terminator with it. The zeros the buffer was allocated with end the
    // shorter rows, and in the row of 15999 characters the one byte left over does so.
    std::memcpy(b.data.get() + row * 16000, slots[row].data(), slots[row].size());
    b.lengths[row] = entries[row];
  }
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  EXPECT_EQ(Element("t", 6), "abc");
  EXPECT_EQ(Element("t", 7), "hello world");
  EXPECT_EQ(Element("t", 8), "");
  EXPECT_EQ(Element("t", 9), std::string(15999, 'y'));
  EXPECT_EQ(Element("t", 10), std::string(16000, 'z'));
}

// Fetched data the host cannot store is a failed transfer, and the variable keeps what it held.
TEST_F(VariantVarTransfer, DataTheHostCannotStoreFailsTheTransfer) {
  const struct {
    const char* label;
    std::function<PA_Variable()> make;
    std::function<void()> refuse;
    std::string before, after;  // the variable (or its last element) before and after
  } cases[] = {
      {"an array the host will not grow",
       [&] { return host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 7}); },
       [&] { Handles().RefuseResizes(true); }, "count 1, last 7", "count 1, last 7"},
      {"a text the host cannot make", [&] { return host::TextValue(Handles(), "old"); },
       [&] { Handles().RefuseSizesAbove(50); }, "text old", "text old"},
      {"a text element the host cannot make", [&] { return host::TextArray(Host(), {"", "old"}); },
       [&] { Handles().RefuseSizesAbove(50); }, "count 1, last old", "count 2, last "},
  };
  // A scalar is shown by its value, and an array by its count and last element, so that both a
  // changed size and a changed element are seen.
  const auto describe = [&] {
    const PA_Variable v = Var("v");
    if (!IsArrayKind(v.kind)) return Describe(v);
    return "count " + std::to_string(CountOf(v)) + ", last " + Element("v", CountOf(v));
  };
  for (const auto& c : cases) {
    SetVar("v", c.make());
    auto variant = Wrap("v");
    BoundBuffers b(*variant);
    b.Mark('L');  // a whole slot of text, too long for what the host then accepts
    b.lengths[0] = SQL_NO_TOTAL;
    ASSERT_EQ(describe(), c.before) << c.label;
    // Refuses only now, because the variable, the wrapper and the buffers had to be set up while
    // the host still allowed it.
    c.refuse();
    EXPECT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), 1) << c.label;
    // Both refusals are lifted before anything else happens, since the next case has to create
    // host values again; -1 removes the size limit.
    Handles().RefuseResizes(false);
    Handles().RefuseSizesAbove(-1);
    EXPECT_EQ(describe(), c.after) << c.label;
  }
}

// The host array has elements of 11 bytes, room for ten characters and a terminator, while the
// buffer row has 256. The element size of the array decides: 256 z's are stored as ten.
TEST_F(VariantVarTransfer, AppendedStringsAreCutToTheArraysElementSize) {
  SetVar("s", host::StringArray(Handles(), 11, {""}));
  auto variant = Wrap("s");
  BoundBuffers b(*variant);
  std::memset(b.data.get(), 'z', b.size);  // 256 characters and no terminator
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  // Five bytes, so the terminator comes along. The rest of the row still holds z's, and without it
  // they would follow "next" into the host.
  std::memcpy(b.data.get(), "next", 5);
  variant->Update(b.data.get(), b.lengths.get(), b.rows);
  ASSERT_EQ(CountOf(Var("s")), 2);
  EXPECT_EQ(Element("s", 1), std::string(10, 'z'));
  EXPECT_EQ(Element("s", 2), "next");
}

// The two directions differ here. UpdateBuffer has nothing to send and returns 0 with the buffer
// untouched, while Update returns 1, because fetched data would be lost.
TEST_F(VariantVarTransfer, PictureArraysAndUnmappedKindsAreNotTransferred) {
  host::HandleStore& h = Handles();
  const std::function<PA_Variable()> makers[] = {
      [&] { return host::NewArray(h, kindArrayPicture, 2); },
      [&] { return host::NewArray2D(h, kindArrayLongint, 2, 2); },
      [] { return host::UndefinedValue(); },
  };
  for (const auto& make : makers) {
    SetVar("p", make());
    auto variant = Wrap("p");
    // The buffer has a size of its own because the wrapper gives a length of 0 for these kinds,
    // and BoundBuffers would allocate nothing.
    char buffer[64] = {0};
    SQLLEN lengths[2] = {4, 4};
    EXPECT_EQ(variant->UpdateBuffer(buffer, 2), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    Host().ClearCalls();
    EXPECT_EQ(variant->Update(buffer, lengths, 2), 1);
    // The refusal comes before any write, so the host variable is not even written back unchanged.
    EXPECT_EQ(CallsOf(kWriteVariable), 0);
    if (IsArrayKind(Var("p").kind)) {
      EXPECT_EQ(CountOf(Var("p")), 2);
    }
  }
}

// A missing data buffer is refused in both directions with 1, before the variable changes; the
// valid length entry does not make up for it.
TEST_F(VariantVarTransfer, ANullBufferIsRefused) {
  SetVar("n", host::LongintValue(5));
  auto variant = Wrap("n");
  SQLLEN length = 0;
  EXPECT_EQ(variant->Update(nullptr, &length, 1), 1);
  EXPECT_EQ(variant->UpdateBuffer(nullptr, 1), 1);
  EXPECT_EQ(host::LongintOf(Var("n")), 5);
}

// Runs the same tests for a picture and for a BLOB. Both hold bytes of any length, but a picture's
// handle also carries a trailer after the data, which a transfer must keep while it resizes the
// data in front of it.
class VariantBinaryTransfer : public VariantVarTransfer,
                              public ::testing::WithParamInterface<int32_t> {
 protected:
  bool IsPicture() const { return GetParam() == kindPicture; }
  // The trailer values are not zero, so a trailer that was lost or cleared is noticed by
  // ExpectTrailerKept.
  PA_Variable Make(const std::string& bytes) {
    return IsPicture() ? host::PictureValue(Handles(), bytes, PA_PictureInfo{7, 8, 9})
                       : host::BlobValue(Handles(), bytes);
  }
  std::string Data() {
    return IsPicture() ? host::PictureOf(Handles(), Var("b")) : host::BlobOf(Handles(), Var("b"));
  }
  // Does nothing for a BLOB, so the tests can call it without asking for the kind.
  void ExpectTrailerKept() {
    if (!IsPicture()) return;
    const PA_PictureInfo info = host::PictureInfoOf(Handles(), Var("b"));
    EXPECT_EQ(info.info1, 7);
    EXPECT_EQ(info.info2, 8);
    EXPECT_EQ(info.info3, 9);
  }
};

// The length entry alone decides how many bytes are stored, up to the 10 that were bound. An entry
// of 0 means an empty value here, with no search for a terminator. An entry of 25 or SQL_NO_TOTAL
// stores the 10 bytes and reports that the value did not fit.
TEST_P(VariantBinaryTransfer, AFetchBecomesExactlyTheReportedBytes) {
  SetVar("b", Make("LONGVALUE1"));
  auto variant = Wrap("b");
  BoundBuffers b(*variant);  // exactly 10 bytes
  const struct {
    const char* label;
    std::string fetched;  // what the driver left at the buffer's start
    SQLLEN entry;
    std::string stored;
    int16_t status;
  } cases[] = {
      {"shorter", "abc", 3, "abc", kTransferDone},
      {"NULL", "xyz", SQL_NULL_DATA, "", kTransferDone},
      {"empty", "xyz", 0, "", kTransferDone},
      {"the bound size", "0123456789", 10, "0123456789", kTransferDone},
      {"longer than the buffer", "0123456789", 25, "0123456789", kTransferDoesNotFit},
      {"no total", "0123456789", SQL_NO_TOTAL, "0123456789", kTransferDoesNotFit},
  };
  for (const auto& c : cases) {
    // Starts each case from the same ten bytes, as the previous Update has changed the variable's
    // size. The wrapper stays bound to 10 bytes.
    SetVar("b", Make("LONGVALUE1"));
    std::memcpy(b.data.get(), c.fetched.data(), c.fetched.size());
    b.lengths[0] = c.entry;
    EXPECT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), c.status) << c.label;
    EXPECT_EQ(Data(), c.stored) << c.label;
    ExpectTrailerKept();
  }

  // A larger present value shrinks to the fetched bytes as well.
  SetVar("b", Make(std::string(100, '.')));
  b.lengths[0] = 4;
  EXPECT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone);
  EXPECT_EQ(Data(), "0123");
  ExpectTrailerKept();

  // A picture handle too short for its trailer gets a trailer of zeros after the data.
  if (IsPicture()) {
    // Built by hand, because a handle with no bytes at all, not even a trailer, is needed here.
    PA_Variable bare{};
    bare.kind = kindPicture;
    bare.u.picture.handle = Handles().NewFrom("");
    SetVar("b", bare);
    b.lengths[0] = 3;
    EXPECT_EQ(variant->Update(b.data.get(), b.lengths.get(), b.rows), kTransferDone);
    // Three bytes of data and six of trailer make 9. The handle is compared as a whole, since
    // reading it as a picture would hide where the trailer lies.
    EXPECT_EQ(Handles().Bytes(Var("b").u.picture.handle), std::string("012\0\0\0\0\0\0", 9));
  }

  // Without a length array there is no fetched size: nothing moves, but the variable is written
  // back as it was.
  SetVar("b", Make("kept"));
  Host().ClearCalls();
  EXPECT_EQ(variant->Update(b.data.get(), nullptr, b.rows), kTransferDone);
  EXPECT_EQ(Data(), "kept");
  // The write still happens, so code that counts on the variable being written sees the same calls
  // as after a normal transfer.
  EXPECT_EQ(CallsOf(kWriteVariable), 1);

  // Bound while empty, the buffer holds no bytes: a value is reported cut, not stored as empty
  // data without a word.
  SetVar("b", Make(""));
  auto empty = Wrap("b");
  // The buffer has one byte, but that byte is only there to give the binding an address; the
  // wrapper's data size is 0, and it must not be stored as data.
  BoundBuffers e(*empty);
  e.lengths[0] = 5;
  EXPECT_EQ(empty->Update(e.data.get(), e.lengths.get(), e.rows), kTransferDoesNotFit);
  EXPECT_EQ(Data(), "");
  // A NULL has no bytes to lose, so even this buffer can take it and the transfer counts as done.
  e.lengths[0] = SQL_NULL_DATA;
  EXPECT_EQ(empty->Update(e.data.get(), e.lengths.get(), e.rows), kTransferDone);
}

// Sending keeps to the 1000 bytes of binding time although the variable now has 3000. GetStrLen
// gives the 1000 that were sent and PresentVariantLength the 3000 that would be needed.
TEST_P(VariantBinaryTransfer, DataThatGrewAfterBindingIsCutAndReportedCut) {
  SetVar("b", Make(std::string(1000, '.')));
  auto variant = Wrap("b");
  BoundBuffers b(*variant);  // exactly 1000 bytes
  SetVar("b", Make(std::string(1000, 'a') + std::string(2000, 'b')));
  EXPECT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), kTransferDoesNotFit);
  EXPECT_EQ(b.Row(0, 0, b.size), std::string(1000, 'a'));
  EXPECT_EQ(variant->GetStrLen(0), 1000);
  EXPECT_EQ(variant->PresentVariantLength(), 3000);

  SetVar("b", Make("short"));
  b.Mark();
  EXPECT_EQ(variant->UpdateBuffer(b.data.get(), b.rows), kTransferDone);
  // The sixth byte is still the mark: a shorter value is neither padded nor terminated, and its
  // end is known only from GetStrLen.
  EXPECT_EQ(b.Row(0, 0, 6), "short\x55");
  EXPECT_EQ(variant->GetStrLen(0), 5);

  // Bound while empty, the buffer takes no data at all: whatever it holds later is not sent.
  SetVar("b", Make(""));
  auto empty = Wrap("b");
  BoundBuffers e(*empty);
  SetVar("b", Make("later"));
  // The buffer's one byte could hold the "l" of "later", but the bound size is 0, so nothing is
  // sent and the length is 0.
  EXPECT_EQ(empty->UpdateBuffer(e.data.get(), e.rows), kTransferDoesNotFit);
  EXPECT_EQ(empty->GetStrLen(0), 0);
  EXPECT_EQ(empty->PresentVariantLength(), 5);
}

// The parameters are written as int32_t because the kind constants must match the type of
// WithParamInterface. The function gives the instances readable names in place of numbers.
INSTANTIATE_TEST_SUITE_P(PictureAndBlob, VariantBinaryTransfer,
                         ::testing::Values(int32_t{kindPicture}, int32_t{kindBlob}),
                         [](const auto& kind) { return kind.param == kindPicture ? "Picture" : "Blob"; });
