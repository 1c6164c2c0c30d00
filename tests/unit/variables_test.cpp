// Host variables through the emulated host: names, interprocess prefixes, compiled and
// interpreted databases, PA_CreateVariable for every kind, and every typed accessor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "hostapi/handles.h"
#include "hostapi/variables.h"
#include "value_release.h"
#include "values.h"
#include "variable_store.h"

namespace {

// A packed field read by value: the test macros take references, which a packed field cannot
// give without a misaligned access.
template <typename T>
T Val(T value) {
  return value;
}

// "café" in each set: é is 0x8E in Mac Roman and 0xE9 in Windows-1252.
const char* const kAnsiCafe = "caf\xE9";
const std::string kMacRomanCafe = "caf\x8E";

// The length goes into a single byte and the copy starts at the second byte of a 256-byte block,
// so the caller may pass at most 255 bytes.
std::vector<uint8_t> LengthPrefixed(const std::string& bytes) {
  std::vector<uint8_t> name(256, 0);
  name[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(name.data() + 1, bytes.data(), bytes.size());
  return name;
}

// Takes as many characters as the length byte says, so a test that compares the result checks the
// length as well as the characters.
std::string Unprefixed(const std::vector<uint8_t>& name) {
  return std::string(reinterpret_cast<const char*>(name.data() + 1), name[0]);
}

// A record whose every byte is `fill`, to see which bytes an operation writes.
PA_Variable Filled(uint8_t fill) {
  PA_Variable v;
  std::memset(&v, fill, sizeof v);
  return v;
}

}  // namespace

// Gives the tests short access to the two things the emulated host records: the variables it
// stores and the selectors it was sent. host_calls returns the live log and not a snapshot, so a
// test that counts calls clears the log after its own preparations when these would add to it.
class VariableBridge : public BridgeTest {
 protected:
  host::VariableStore& Store() { return Host().Variables(); }
  const std::vector<int32_t>& host_calls() { return Host().Calls(); }
  // How often the plug-in sent the selector since the last ClearCalls.
  size_t CallsOf(int32_t selector) {
    size_t n = 0;
    for (int32_t s : host_calls()) n += s == selector ? 1 : 0;
    return n;
  }
};

// ---- PA_IsCompiled and names ----

TEST_F(VariableBridge, IsCompiledReadsBit27OfTheRunFlagsAndClearsTheErrorCode) {
  EXPECT_EQ(PA_IsCompiled(), 0);
  Store().SetCompiled(true);
  // A stale error is planted so that the 0 expected afterwards proves that the call reset it.
  sErrorCode = 99;
  EXPECT_EQ(PA_IsCompiled(), 1);
  EXPECT_EQ(sErrorCode, 0);
  // Every other bit, the sign bit included, means nothing to it.
  Store().SetCompiled(false);
  // All the other bits are set at once. With the sign bit among them, an arithmetic shift by 27
  // without a mask would give -1 in place of the exact 1 expected below.
  Store().SetOtherRunFlags(~kRunFlagCompiled);
  EXPECT_EQ(PA_IsCompiled(), 0);
  Store().SetCompiled(true);
  EXPECT_EQ(PA_IsCompiled(), 1);
}

TEST_F(VariableBridge, StripInterprocessVariableNameEdgeCases) {
  struct Case {
    std::string in, out;
    int32_t prefix;
  };
  // The returned prefix is the number of bytes removed: 2 for "<>", 1 for 0xD7, 0 when the name
  // stays whole. "<>x" becomes "x" with 2, but "<>" alone is left alone. Literals are split after
  // \xD7 where the next letter could be read as a hex digit.
  const Case cases[] = {
      {"<>abcdef", "abcdef", 2},
      {"\xD7" "abc", "abc", 1},
      {"<", "<", 0},
      {"<x", "<x", 0},
      {"<ab", "<ab", 0},
      {"<>", "<>", 0},  // a prefix needs a name after it
      {"\xD7", "\xD7", 0},
      {"\xD7" "x", "x", 1},
      {"<>x", "x", 2},
      {"><abc", "><abc", 0},
      {"a<>b", "a<>b", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    // The function edits the block in place, so each case gets a fresh one, and the length byte
    // must shrink along with the characters.
    std::vector<uint8_t> name = LengthPrefixed(c.in);
    EXPECT_EQ(StripInterprocessVariableName(name.data()), c.prefix) << c.in;
    EXPECT_EQ(Unprefixed(name), c.out) << c.in;
  }
}

TEST_F(VariableBridge, InterpretedDatabaseSendsTheConvertedName) {
  // The same name appears in three encodings here: the source file's own in the store call,
  // Windows-1252 in the plug-in call, and Mac Roman in what the host receives.
  Store().Set("café", host::LongintValue(42));
  PA_Variable v = PA_GetVariable(kAnsiCafe);
  EXPECT_EQ(Store().LastName(), kMacRomanCafe);
  EXPECT_EQ(PA_GetVariableKind(v), kindLongint);
  EXPECT_EQ(PA_GetLongintVariable(v), 42);
  EXPECT_EQ(sErrorCode, 0);
}

TEST_F(VariableBridge, CompiledDatabaseSendsTheNameBytesUnconverted) {
  Store().SetCompiled(true);
  Store().Set("café", host::LongintValue(42));
  // Cleared after the store is prepared, so the exact list compared below starts with the
  // plug-in's read.
  Host().ClearCalls();
  PA_Variable v = PA_GetVariable(kAnsiCafe);
  EXPECT_EQ(Store().LastName(), std::string(kAnsiCafe));
  // The unconverted bytes name another variable: an undeclared one.
  EXPECT_EQ(PA_GetVariableKind(v), kindUndefined);
  // No string conversion was asked for: only the flags and the read.
  EXPECT_EQ(host_calls(), (std::vector<int32_t>{kSelRunFlags, kSelReadVariable}));
}

TEST_F(VariableBridge, InterpretedNamesAreConvertedWithTheTextService) {
  PA_GetVariable("plain");
  // Converted, and converted back to see that the host's form names the same variable.
  EXPECT_EQ(host_calls(), (std::vector<int32_t>{kSelRunFlags, kSelText, kSelText, kSelReadVariable}));
}

TEST_F(VariableBridge, InterprocessPrefixesSelectTheInterprocessSelectors) {
  // One name in two separate spaces with different values: a read or write that goes to the wrong
  // space shows up as the wrong number.
  Store().Set("gCount", host::LongintValue(1));
  Store().Set("gCount", host::LongintValue(2), /*interprocess=*/true);

  EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable("gCount")), 1);
  EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable("<>gCount")), 2);
  // The prefix does not travel: the host receives the bare name, and the selector alone tells
  // which space is meant.
  EXPECT_EQ(Store().LastName(), "gCount");
  EXPECT_EQ(CallsOf(kSelReadInterprocess), 1u);

  PA_Variable v = PA_CreateVariable(kindLongint, 0);
  PA_SetLongintVariable(&v, 7);
  PA_SetVariable("<>gCount", v, 0);
  EXPECT_EQ(CallsOf(kSelWriteInterprocess), 1u);
  EXPECT_EQ(host::LongintOf(Store().Get("gCount", true)), 7);
  // The process variable of the same name keeps its 1, so the write reached the interprocess space
  // and no other.
  EXPECT_EQ(host::LongintOf(Store().Get("gCount")), 1);
}

TEST_F(VariableBridge, TheByteD7IsAnInterprocessPrefixInTheHostSet) {
  // In a compiled database the name's bytes reach the host as they are: 0xD7 is the prefix.
  Store().SetCompiled(true);
  Store().Set("gFlag", host::LongintValue(5), true);
  EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable("\xD7gFlag")), 5);
  EXPECT_EQ(CallsOf(kSelReadInterprocess), 1u);

  // In an interpreted one the name is converted first; the ANSI byte 0xD7 (the multiplication
  // sign) has no Mac Roman counterpart and would arrive as '?', naming another variable: the name
  // is refused, and the host is asked nothing.
  Store().SetCompiled(false);
  // A decoy under the name that a lossy conversion would produce. If the name were sent after all,
  // the read would return -1 and the write would turn it into 6.
  Store().Set("?gFlag", host::LongintValue(-1));
  Host().ClearCalls();
  EXPECT_EQ(PA_GetVariableKind(PA_GetVariable("\xD7gFlag")), kindUndefined);
  EXPECT_EQ(sErrorCode, kNameNotInHostSet);
  PA_SetVariable("\xD7gFlag", host::LongintValue(6), 0);
  EXPECT_EQ(sErrorCode, kNameNotInHostSet);
  // The read and write selectors of both spaces are added up, so a refusal that still reached
  // either space would show. Text conversion calls are not part of this count.
  EXPECT_EQ(CallsOf(kSelReadVariable) + CallsOf(kSelReadInterprocess), 0u);
  EXPECT_EQ(CallsOf(kSelWriteVariable) + CallsOf(kSelWriteInterprocess), 0u);
  EXPECT_EQ(host::LongintOf(Store().Get("?gFlag")), -1);
}

// A name in the host's own bytes reaches its variable unconverted in either mode, even one with
// characters the plug-in's set lacks (π is 0xB9 in Mac Roman and has no ANSI form).
TEST_F(VariableBridge, HostNamesTravelUnconverted) {
  // The first byte is the length, so this is the three-byte name v, 0xB9, x. The second name has
  // length 5 because its two prefix bytes count.
  const uint8_t name[] = {3, 'v', 0xB9, 'x'};
  const uint8_t prefixed[] = {5, '<', '>', 'v', 0xB9, 'x'};
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "compiled" : "interpreted");
    Store().SetCompiled(compiled);
    Store().Set("vπx", host::LongintValue(1));
    Store().Set("vπx", host::LongintValue(2), true);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetVariableByHostName(name, false)), 1);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetVariableByHostName(name, true)), 2);
    // The prefix in the name selects the interprocess space even though the flag says false; the
    // line before reaches the same variable by the flag and a bare name.
    EXPECT_EQ(PA_GetLongintVariable(PA_GetVariableByHostName(prefixed, false)), 2);
    PA_SetVariableByHostName(name, false, host::LongintValue(3), 0);
    PA_SetVariableByHostName(prefixed, false, host::LongintValue(4), 0);
    EXPECT_EQ(host::LongintOf(Store().Get("vπx")), 3);
    EXPECT_EQ(host::LongintOf(Store().Get("vπx", true)), 4);
    // This name would exist if a write had passed through the plug-in's set, where the middle
    // character has no form and would become a question mark.
    EXPECT_FALSE(Store().Has("v?x"));
  }
}

// Names that share their first bytes, or their length's low byte, stay apart, and every name
// stays found while others come and go and the store grows.
TEST_F(VariableBridge, EveryNameStaysApartWhileOthersComeAndGo) {
  // The names built from this differ where a shortcut in the lookup could confuse them: the last
  // byte, the length, or a length whose low byte is the same, as 263 is 256 + 7.
  const std::string seven = "abcdefg";
  struct Case {
    const char* label;
    std::string name;
  };
  std::vector<Case> cases = {
      {"one byte", "a"},
      {"no byte", ""},
      {"seven bytes", seven},
      {"eight bytes", seven + "h"},
      {"eight bytes, the last other", seven + "i"},
      {"263 bytes: the low byte of seven's length", seven + std::string(256, 'z')},
      {"255 bytes", std::string(255, 'y')},
      {"255 bytes, the last other", std::string(254, 'y') + "x"},
  };
  // 200 more names, with the 8 above, make 208 cases and give the store reason to grow. The value
  // stored under a name is its index, so a mix-up reads as another case's number.
  for (int i = 0; i < 200; ++i) cases.push_back({"numbered", "v" + std::to_string(i)});
  for (std::size_t i = 0; i < cases.size(); ++i)
    Store().Set(cases[i].name, host::LongintValue(static_cast<int32_t>(i)));
  // Removes indices 0, 3, 6 and so on, which leaves gaps between names that must still be found.
  for (std::size_t i = 0; i < cases.size(); i += 3) Store().Remove(cases[i].name);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (i % 3 == 0) {
      EXPECT_FALSE(Store().Has(c.name)) << c.label << " " << i;
    } else {
      EXPECT_EQ(host::LongintOf(Store().Get(c.name)), static_cast<int32_t>(i)) << c.label << " " << i;
    }
    // The plug-in's reads find the same, by the bytes of a host call.
    if (c.name.size() > 255) continue;
    // Names of more than 255 bytes have been skipped by now, because the length byte of a host
    // call cannot express them; they are checked through the store alone.
    const std::vector<uint8_t> name = LengthPrefixed(c.name);
    const PA_Variable v = PA_GetVariableByHostName(name.data(), false);
    if (i % 3 == 0)
      EXPECT_EQ(v.kind, kindUndefined) << c.label << " " << i;
    else
      EXPECT_EQ(PA_GetLongintVariable(v), static_cast<int32_t>(i)) << c.label << " " << i;
  }
  // Rounding up counts the multiples of three from index 0: of 208 names, (208 + 2) / 3 = 70 were
  // removed and 138 remain.
  EXPECT_EQ(Store().Names().size(), cases.size() - (cases.size() + 2) / 3);
}

TEST_F(VariableBridge, UndeclaredVariableComesBackAsKindUndefined) {
  PA_Variable v = PA_GetVariable("nowhere");
  EXPECT_EQ(PA_GetVariableKind(v), kindUndefined);
  EXPECT_EQ(PA_GetVariableKind(PA_GetVariable("<>nowhere")), kindUndefined);
}

TEST_F(VariableBridge, SetVariableWritesTheRecordAndTheFlag) {
  // Starts at a value other than the expected 0, so the check also proves that the handler ran and
  // saw the flag.
  uint8_t flagSeen = 0xEE;
  // This handler stands in for the host's own write: nothing is stored, and the error it sets must
  // come back unchanged in sErrorCode.
  Host().Register(kSelWriteVariable, [&](HostCallBlock& b) {
    flagSeen = b.flag;
    b.error = 17;
  });
  PA_Variable v = PA_CreateVariable(kindReal, 0);
  PA_SetRealVariable(&v, 2.5);
  PA_SetVariable("x", v, 0);
  EXPECT_EQ(flagSeen, 0);
  EXPECT_EQ(sErrorCode, 17);
}

TEST_F(VariableBridge, ReadErrorIsKeptInErrorCode) {
  // A negative code must arrive with its sign.
  Host().Register(kSelReadVariable, [](HostCallBlock& b) { b.error = -43; });
  PA_GetVariable("x");
  EXPECT_EQ(sErrorCode, -43);
}

TEST_F(VariableBridge, WritingATextVariableHandsItsHandleToTheHost) {
  PA_Variable v = PA_CreateVariable(kindText, 0);
  PA_DisposeHandle(v.u.text.handle);  // the setter does not release what the record held
  PA_SetTextVariable(&v, kAnsiCafe, 4);
  // From here on the stored variable holds this handle and the host releases it; the local record
  // still points to it, so the test must not dispose of it as well.
  PA_SetVariable("vText", v, 0);
  EXPECT_EQ(host::TextOf(Handles(), Store().Get("vText")), "café");

  // Overwritten: the host releases the old text.
  PA_Handle old = v.u.text.handle;
  // A new text variable comes with an empty handle of its own. It is disposed of first because the
  // setter would overwrite the pointer, and the block would then count as live to the end of the
  // test.
  PA_Variable w = PA_CreateVariable(kindText, 0);
  PA_DisposeHandle(w.u.text.handle);
  PA_SetTextVariable(&w, "new", 3);
  PA_SetVariable("vText", w, 0);
  EXPECT_FALSE(Handles().IsLive(old));
  EXPECT_EQ(host::TextOf(Handles(), Store().Get("vText")), "new");

  // Written back with its own handle: kept.
  PA_Variable again = PA_GetVariable("vText");
  // The record read back carries the very handle that is stored. A host that released the old
  // value before it compared the two would free the text it is about to keep.
  PA_SetVariable("vText", again, 0);
  EXPECT_TRUE(Handles().IsLive(w.u.text.handle));
  // One handle is left, the text now stored: the two empty ones and the overwritten text are gone.
  EXPECT_EQ(Handles().LiveCount(), 1u);
}

// ---- PA_CreateVariable ----

TEST_F(VariableBridge, CreateScalarKinds) {
  PA_Variable real = PA_CreateVariable(kindReal, 0);
  EXPECT_EQ(real.kind, kindReal);
  EXPECT_EQ(Val(real.u.real), 0.0);

  PA_Variable text = PA_CreateVariable(kindText, 0);
  EXPECT_EQ(text.kind, kindText);
  EXPECT_EQ(Val(text.u.text.length), 0);
  // An empty text has a live handle of size 0 and not a null one, so whoever creates it must also
  // release it.
  ASSERT_TRUE(Handles().IsLive(text.u.text.handle));
  EXPECT_EQ(Handles().Size(text.u.text.handle), 0);

  PA_Variable date = PA_CreateVariable(kindDate, 0);
  EXPECT_EQ(date.kind, kindDate);
  EXPECT_TRUE(host::DateOf(date) == (host::HostDate{0, 0, 0}));

  for (int32_t kind : {kindBoolean, kindLongint, kindTime}) {
    PA_Variable v = PA_CreateVariable(kind, 0);
    EXPECT_EQ(v.kind, kind);
    // The values lie over one another in the record, so reading the longint shows the value's
    // first four bytes to be zero for each of these kinds.
    EXPECT_EQ(Val(v.u.longint), 0);
  }

  for (int32_t kind : {kindPicture, kindBlob}) {
    PA_Variable v = PA_CreateVariable(kind, 0);
    EXPECT_EQ(v.kind, kind);
    // A blob uses the picture member of the record too, which is why one loop covers both kinds.
    EXPECT_EQ(Val(v.u.picture.value), 0);
    ASSERT_TRUE(Handles().IsLive(v.u.picture.handle));
    EXPECT_EQ(Handles().Size(v.u.picture.handle), 0);
    PA_DisposeHandle(v.u.picture.handle);
  }

  PA_Variable string = PA_CreateVariable(kindString, 80);
  EXPECT_EQ(string.kind, kindString);
  EXPECT_EQ(Val(string.u.string.size), 80);
  EXPECT_EQ(Val(string.u.string.chars[0]), 0);

  PA_DisposeHandle(text.u.text.handle);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, CreateOtherKindsSetsTheKindAlone) {
  // The size 12 has no effect on these kinds, and neither does a number such as 3 or 31 that gets
  // no content. The casts give the braced list one element type beside the plain integers.
  for (int32_t kind : {int32_t{kindUndefined}, int32_t{kindArray2D}, int32_t{kindArrayOther},
                       int32_t{kindPointer}, 3, 0, 31}) {
    Host().ClearCalls();
    PA_Variable v = PA_CreateVariable(kind, 12);
    EXPECT_EQ(PA_GetVariableKind(v), kind);
    // Without a host call there is no handle, so these variables leave nothing to release.
    EXPECT_TRUE(host_calls().empty()) << kind;
  }
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, CreateArraysGivesCountZeroAndElementZero) {
  struct Case {
    int32_t kind;
    int32_t blockSize;
  };
  // The block size is that of a single element, 8 bytes for a real and 6 for a date: the block
  // holds element zero although the count is 0.
  const Case cases[] = {
      {kindArrayReal, 8},    {kindArrayInteger, 2}, {kindArrayBoolean, 2},
      {kindArrayLongint, 4}, {kindArrayDate, 6},
  };
  for (const Case& c : cases) {
    PA_Variable v = PA_CreateVariable(c.kind, 0);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(Val(v.u.array.count), 0);
    EXPECT_EQ(Val(v.u.array.value), 0);
    PA_Handle elements = v.u.array.elements;
    ASSERT_TRUE(Handles().IsLive(elements)) << c.kind;
    EXPECT_EQ(Handles().Size(elements), c.blockSize) << c.kind;
    // Element zero must be zero-filled, not just allocated, because it can be read before anything
    // is stored in it.
    EXPECT_EQ(Handles().Bytes(elements), std::string(static_cast<size_t>(c.blockSize), '\0'));
    // Filling the block needs its address and so a lock, which must be gone when the variable is
    // handed over.
    EXPECT_FALSE(Handles().IsLocked(elements));
    host::ReleaseValue(Handles(), v);
  }
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, CreateTextAndPictureArraysHoldAnEmptyElementZero) {
  PA_Variable texts = PA_CreateVariable(kindArrayText, 0);
  EXPECT_EQ(Val(texts.u.array.count), 0);
  // A text element is a 2-byte length followed by a handle, so the block is 2 bytes plus one
  // pointer long.
  ASSERT_EQ(Handles().Size(texts.u.array.elements), static_cast<int32_t>(2 + kPointerSize));
  TextElement element;
  // Dereferencing the handle gives the block's address. The bytes are copied out, since the fields
  // need not be aligned inside the block.
  std::memcpy(&element, *texts.u.array.elements, sizeof element);
  EXPECT_EQ(element.length, 0);
  ASSERT_TRUE(Handles().IsLive(element.handle));
  EXPECT_EQ(Handles().Size(element.handle), 0);

  PA_Variable pictures = PA_CreateVariable(kindArrayPicture, 0);
  // A picture element is the handle alone, without a length, so its block is one pointer long.
  ASSERT_EQ(Handles().Size(pictures.u.array.elements), static_cast<int32_t>(kPointerSize));
  PA_Handle picture;
  std::memcpy(&picture, *pictures.u.array.elements, sizeof picture);
  ASSERT_TRUE(Handles().IsLive(picture));
  EXPECT_EQ(Handles().Size(picture), 0);

  // The array's own block and the handle inside element zero are separate allocations; the live
  // count of 0 that follows shows that both were released, for texts and for pictures.
  host::ReleaseValue(Handles(), texts);
  host::ReleaseValue(Handles(), pictures);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, CreateStringArrayHeadIsSizePlusTwo) {
  PA_Variable strings = PA_CreateVariable(kindArrayString, 81);
  EXPECT_EQ(strings.kind, kindArrayString);
  EXPECT_EQ(Val(strings.u.array.count), 0);
  EXPECT_EQ(Val(strings.u.array.value), 0);
  // Two bytes for the element size and 81 for element zero make 83.
  ASSERT_EQ(Handles().Size(strings.u.array.elements), 83);
  // The element size stands at the start of the block itself, so element zero begins at offset 2.
  const std::string bytes = Handles().Bytes(strings.u.array.elements);
  int16_t size;
  std::memcpy(&size, bytes.data(), 2);
  EXPECT_EQ(size, 81);
  EXPECT_EQ(bytes[2], '\0');  // element 0: an empty string
  host::ReleaseValue(Handles(), strings);

  // Sizes that leave no room for element 0 write no byte outside the block.
  for (int16_t tiny : {int16_t{0}, int16_t{-1}, int16_t{-2}, int16_t{-3}}) {
    PA_Variable v = PA_CreateVariable(kindArrayString, tiny);
    EXPECT_EQ(v.kind, kindArrayString);
    // Sizes 0, -1, -2 and -3 ask for blocks of 2, 1, 0 and -1 bytes. A null handle is accepted,
    // but a block that does exist must have exactly the computed size.
    if (v.u.array.elements != nullptr) {
      EXPECT_EQ(Handles().Size(v.u.array.elements), tiny + 2);
    }
    host::ReleaseValue(Handles(), v);
  }
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, CreateArrayStoresTheHandleEvenWhenItCannotBeLocked) {
  // The host makes the block but gives no address for it.
  Host().Register(kSelHandle, [this](HostCallBlock& b) {
    // This handler takes over the whole handle selector: it refuses locks, passes new blocks on to
    // the real store, and answers other operations with success without doing them.
    if (b.param1 == kHandleLock) {
      b.param3 = 0;
      b.error = host::kHostError;
      return;
    }
    if (b.param1 == kHandleNew) {
      b.handle = reinterpret_cast<intptr_t>(Handles().New(static_cast<int32_t>(b.param2)));
      b.error = 0;
      return;
    }
    b.error = 0;
  });
  PA_Variable texts = PA_CreateVariable(kindArrayText, 0);
  // The array's handle must be kept in the record although its block could not be filled, or
  // nobody could release it.
  ASSERT_TRUE(Handles().IsLive(texts.u.array.elements));
  // Unfilled, and no element text was made that nothing would hold.
  EXPECT_EQ(Handles().LiveCount(), 1u);
}

// ---- getters: right kind, wrong kind ----

TEST_F(VariableBridge, ScalarGettersOnTheirKind) {
  EXPECT_EQ(PA_GetRealVariable(host::RealValue(-1.25)), -1.25);
  EXPECT_EQ(PA_GetLongintVariable(host::LongintValue(-7)), -7);
  EXPECT_EQ(PA_GetTimeVariable(host::TimeValue(3600)), 3600);
  EXPECT_EQ(PA_GetBooleanVariable(host::BooleanValue(true)), 1);
  int16_t day = 0, month = 0, year = 0;
  PA_GetDateVariable(host::DateValue(31, 12, 1999), &day, &month, &year);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 1999);
  // Null outputs are skipped.
  int16_t onlyYear = 0;
  PA_GetDateVariable(host::DateValue(1, 2, 2003), nullptr, nullptr, &onlyYear);
  EXPECT_EQ(onlyYear, 2003);
}

TEST_F(VariableBridge, ScalarGettersOnAnotherKindGiveTheirDefaults) {
  const PA_Variable text = host::TextValue(Handles(), "12");
  const PA_Variable longint = host::LongintValue(99);
  EXPECT_EQ(PA_GetRealVariable(longint), 0.0);
  // No conversion takes place between kinds: a real 3.0 asked for as a longint gives 0 and not 3.
  EXPECT_EQ(PA_GetLongintVariable(host::RealValue(3.0)), 0);
  // Time and longint both hold a 4-byte number, yet they stay separate kinds in both directions.
  EXPECT_EQ(PA_GetLongintVariable(host::TimeValue(5)), 0);
  EXPECT_EQ(PA_GetTimeVariable(longint), 0);
  EXPECT_EQ(PA_GetBooleanVariable(longint), 0);
  EXPECT_EQ(PA_GetLongintVariable(text), 0);
  // The date getter has no return value to carry a default, so on another kind it leaves the
  // caller's variables as they were. Three distinct starting values show that none was written.
  int16_t day = 11, month = 22, year = 33;
  PA_GetDateVariable(longint, &day, &month, &year);
  EXPECT_EQ(day, 11);
  EXPECT_EQ(month, 22);
  EXPECT_EQ(year, 33);
}

TEST_F(VariableBridge, StringGetter) {
  // Large enough for the longest string, 255 characters and a terminator.
  char buffer[256];
  PA_GetStringVariable(host::StringValue("café"), buffer);
  EXPECT_STREQ(buffer, kAnsiCafe);
  // Another kind, or no buffer: nothing written, no host call.
  std::memset(buffer, 'z', sizeof buffer);
  Host().ClearCalls();
  PA_GetStringVariable(host::LongintValue(1), buffer);
  PA_GetStringVariable(host::StringValue("x"), nullptr);
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_TRUE(host_calls().empty());
}

TEST_F(VariableBridge, TextGetter) {
  PA_Variable text = host::TextValue(Handles(), "café au lait");
  // A null buffer asks for the length alone, so a caller can size its buffer before the second
  // call. The é counts once: "café au lait" has 12 characters.
  EXPECT_EQ(PA_GetTextVariable(text, nullptr), 12);
  char buffer[32] = {0};
  EXPECT_EQ(PA_GetTextVariable(text, buffer), 12);
  // Twelve bytes are compared by count, so the check does not depend on a terminator after the
  // text.
  EXPECT_EQ(std::string(buffer, 12), "caf\xE9 au lait");
  std::memset(buffer, 'z', sizeof buffer);
  // A string holds characters as well, but this getter answers for the text kind alone: the length
  // is 0 and the buffer stays untouched.
  EXPECT_EQ(PA_GetTextVariable(host::StringValue("abc"), buffer), 0);
  EXPECT_EQ(buffer[0], 'z');
  host::ReleaseValue(Handles(), text);
}

TEST_F(VariableBridge, BlobGetters) {
  // The explicit length of 3 is needed because the first byte is 0 and would end a C string at
  // once.
  PA_Variable blob = host::BlobValue(Handles(), std::string("\x00\xE9\x01", 3));
  char buffer[8] = {0};
  EXPECT_EQ(PA_GetBlobVariable(blob, nullptr), 3);
  EXPECT_EQ(PA_GetBlobVariable(blob, buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("\x00\xE9\x01", 3));  // unconverted
  // The getter hands out the record's own handle and makes no copy, so releasing both the result
  // and the record would release one block twice.
  EXPECT_EQ(PA_GetBlobHandleVariable(blob), Val(blob.u.picture.handle));

  // Pictures and blobs share their place in the record, so it is the kind byte that must keep a
  // blob getter from answering for a picture.
  PA_Variable picture = host::PictureValue(Handles(), "pic", {1, 2, 3});
  EXPECT_EQ(PA_GetBlobVariable(picture, buffer), 0);
  EXPECT_EQ(PA_GetBlobHandleVariable(picture), nullptr);
  host::ReleaseValue(Handles(), blob);
  host::ReleaseValue(Handles(), picture);
}

TEST_F(VariableBridge, PictureGetters) {
  PA_Variable picture = host::PictureValue(Handles(), "PICTDATA", {7, -8, 9});
  char buffer[16] = {0};
  PA_PictureInfo info{0, 0, 0};
  EXPECT_EQ(PA_GetPictureVariable(picture, buffer, &info), 8);
  EXPECT_EQ(std::string(buffer, 8), "PICTDATA");
  EXPECT_EQ(info.info1, 7);
  EXPECT_EQ(info.info2, -8);
  EXPECT_EQ(info.info3, 9);

  PA_PictureInfo again{0, 0, 0};
  // The handle getter fills the same three numbers as the data getter, but returns the record's
  // handle without copying any bytes.
  EXPECT_EQ(PA_GetPictureHandleVariable(picture, &again), Val(picture.u.picture.handle));
  EXPECT_EQ(again.info3, 9);

  // Another kind: 0, null, and the info cleared.
  PA_Variable blob = host::BlobValue(Handles(), "PICTDATA");
  EXPECT_EQ(PA_GetPictureVariable(blob, buffer, &info), 0);
  // Starts with ones so that the zeros below show the structure being cleared, and not merely left
  // alone as the date getter leaves its outputs.
  PA_PictureInfo cleared{1, 1, 1};
  EXPECT_EQ(PA_GetPictureHandleVariable(host::LongintValue(3), &cleared), nullptr);
  EXPECT_EQ(cleared.info1, 0);
  EXPECT_EQ(cleared.info2, 0);
  EXPECT_EQ(cleared.info3, 0);
  host::ReleaseValue(Handles(), picture);
  host::ReleaseValue(Handles(), blob);
}

TEST_F(VariableBridge, GetVariableKindSignExtends) {
  PA_Variable v{};
  // The kind is kept in one byte and returned as a wider signed number: 0xFF becomes -1, while a
  // kind below 128, such as 30, is unchanged.
  v.kind = 0xFF;
  EXPECT_EQ(PA_GetVariableKind(v), -1);
  v.kind = kindBlob;
  EXPECT_EQ(PA_GetVariableKind(v), 30);
}

// ---- setters ----

TEST_F(VariableBridge, ScalarSettersStoreKindAndValueAndLeaveTheRestAlone) {
  // Lambdas without captures convert to plain function pointers, which lets the setters with their
  // different arguments share one table. valueBytes is the number of bytes after the 2-byte head
  // that a setter may change.
  struct Case {
    void (*set)(PA_Variable*);
    int32_t kind;
    size_t valueBytes;
  };
  const Case cases[] = {
      {[](PA_Variable* v) { PA_SetRealVariable(v, 6.5); }, kindReal, 8},
      {[](PA_Variable* v) { PA_SetLongintVariable(v, -2); }, kindLongint, 4},
      {[](PA_Variable* v) { PA_SetTimeVariable(v, 86399); }, kindTime, 4},
      {[](PA_Variable* v) { PA_SetDateVariable(v, 29, 2, 2024); }, kindDate, 6},
      {[](PA_Variable* v) { PA_SetBooleanVariable(v, 1); }, kindBoolean, 1},
  };
  for (const Case& c : cases) {
    // A visible fill pattern in place of zeros, so that a stray write of zeros would show too.
    PA_Variable v = Filled(0x5A);
    c.set(&v);
    EXPECT_EQ(v.kind, c.kind);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
    EXPECT_EQ(bytes[1], 0x5A) << c.kind;  // the carried byte
    // For a real the check starts at byte 10, for a boolean at byte 3: whatever lies past the
    // value must still hold the pattern.
    for (size_t at = 2 + c.valueBytes; at < sizeof v; ++at)
      ASSERT_EQ(bytes[at], 0x5A) << "kind " << c.kind << " byte " << at;
  }
  // The second half reads the values back through the host's own accessors. One record is reused
  // for all five kinds, so each setter must also replace the kind left by the one before.
  PA_Variable v = Filled(0);
  PA_SetRealVariable(&v, 6.5);
  EXPECT_EQ(host::RealOf(v), 6.5);
  PA_SetLongintVariable(&v, -2);
  EXPECT_EQ(host::LongintOf(v), -2);
  PA_SetTimeVariable(&v, 86399);
  EXPECT_EQ(host::TimeOf(v), 86399);
  PA_SetDateVariable(&v, 29, 2, 2024);
  EXPECT_TRUE(host::DateOf(v) == (host::HostDate{29, 2, 2024}));
  PA_SetBooleanVariable(&v, 1);
  EXPECT_TRUE(host::BooleanOf(v));
}

TEST_F(VariableBridge, StringSetterAlwaysRecordsSize256) {
  // The record starts with a size of 20; the setter must replace it with 256 and not keep the
  // declared size.
  PA_Variable v = host::StringValue("old", 20);
  PA_SetStringVariable(&v, kAnsiCafe);
  EXPECT_EQ(v.kind, kindString);
  EXPECT_EQ(host::StringSizeOf(v), 256);
  EXPECT_EQ(host::StringOf(v), "café");
  // chars[0] holds the length, so the fourth character, é, is at index 4.
  EXPECT_EQ(Val(v.u.string.chars[4]), 0x8E);  // Mac Roman on the host's side
}

TEST_F(VariableBridge, TextSetterStoresANewHandleAndItsSize) {
  PA_Variable v = Filled(0x5A);
  PA_SetTextVariable(&v, kAnsiCafe, 4);
  EXPECT_EQ(v.kind, kindText);
  ASSERT_TRUE(Handles().IsLive(v.u.text.handle));
  EXPECT_EQ(host::TextOf(Handles(), v), "café");
  EXPECT_EQ(Val(v.u.text.length), 4);
  // The 2-byte head, the 2-byte length and the pointer fill the record up to this offset, so this
  // is the first byte that the setter must leave alone.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&v)[4 + kPointerSize], 0x5A);

  // The record's old handle is not released by the setter.
  PA_Handle first = v.u.text.handle;
  // The setter overwrites the pointer without looking at the old one. The earlier handle was kept
  // aside first, since the record no longer leads to it and the caller has to dispose of it.
  PA_SetTextVariable(&v, "longer text", 11);
  EXPECT_TRUE(Handles().IsLive(first));
  EXPECT_EQ(Val(v.u.text.length), 11);
  PA_DisposeHandle(first);
  PA_DisposeHandle(v.u.text.handle);

  // A text the host cannot make leaves the record as it was.
  PA_SetTextVariable(&v, kAnsiCafe, 4);
  const PA_Variable kept = v;
  // With a limit of 2 bytes the host cannot make an 11-byte text. The setter must then report
  // false and leave the old handle and length together: a new length over the old handle would
  // describe text that is not there.
  Handles().RefuseSizesAbove(2);
  EXPECT_FALSE(PA_SetTextVariable(&v, "longer text", 11));
  EXPECT_EQ(std::memcmp(&v, &kept, sizeof v), 0);
  // A limit of -1 turns the refusal off again for the rest of the test.
  Handles().RefuseSizesAbove(-1);
  PA_DisposeHandle(v.u.text.handle);

  // A null source: a null handle and the size the host reports for it (0 here).
  PA_SetTextVariable(&v, nullptr, 25);
  EXPECT_EQ(v.kind, kindText);
  EXPECT_EQ(Val(v.u.text.handle), nullptr);
  // The length comes from the handle and not from the argument: 25 was passed, 0 is recorded.
  EXPECT_EQ(Val(v.u.text.length), 0);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(VariableBridge, TextLengthIsTheHandleSizeCutTo16Bits) {
  const std::string big(40000, 'x');
  PA_Variable v{};
  // The ANSI road sends the length unchanged; this host keeps at most 32000 characters.
  PA_SetTextVariable(&v, big.data(), static_cast<int32_t>(big.size()));
  // The recorded length follows the block that the host really made, 32000, and not the 40000
  // asked for; a caller that relied on its own count would read past the end.
  EXPECT_EQ(Handles().Size(v.u.text.handle), 32000);
  EXPECT_EQ(Val(v.u.text.length), 32000);
  PA_DisposeHandle(v.u.text.handle);
}

// ---- clear ----

TEST_F(VariableBridge, ClearVariableReleasesWhatTheValueHolds) {
  PA_Variable text = host::TextValue(Handles(), "to be cleared");
  PA_Variable picture = host::PictureValue(Handles(), "p", {});
  PA_Variable texts = PA_CreateVariable(kindArrayText, 0);
  // One handle each for the text and the picture, and two for the array: its block and the empty
  // text in element zero.
  ASSERT_EQ(Handles().LiveCount(), 4u);
  sErrorCode = 5;
  PA_ClearVariable(&text);
  EXPECT_EQ(sErrorCode, 0);
  PA_ClearVariable(&picture);
  PA_ClearVariable(&texts);
  EXPECT_EQ(Handles().LiveCount(), 0u);
  // Clearing empties the value but keeps the kind. The handles are set to null, so the record no
  // longer points to a released block.
  EXPECT_EQ(text.kind, kindText);
  EXPECT_EQ(Val(text.u.text.handle), nullptr);
  EXPECT_EQ(Val(texts.u.array.count), 0);
  EXPECT_EQ(Val(texts.u.array.elements), nullptr);

  PA_Variable longint = host::LongintValue(12);
  PA_ClearVariable(&longint);
  // Kinds without a handle go through the same call and come back as zero or as an empty string.
  EXPECT_EQ(host::LongintOf(longint), 0);
  PA_Variable string = host::StringValue("abc");
  PA_ClearVariable(&string);
  EXPECT_EQ(host::StringOf(string), "");
}

TEST_F(VariableBridge, ClearVariableSendsTheAddress) {
  intptr_t seen = 0;
  Host().Register(kSelClearVariable, [&](HostCallBlock& b) {
    seen = b.param1;
    // The host reports an error here, yet 0 is expected below: clearing does not pass the host's
    // error on, unlike a read or a write.
    b.error = 9;
  });
  PA_Variable v = host::LongintValue(1);
  PA_ClearVariable(&v);
  // The host must receive the address of the caller's own record; given a copy, it would release
  // the handles while the caller's record still pointed to them.
  EXPECT_EQ(seen, reinterpret_cast<intptr_t>(&v));
  EXPECT_EQ(sErrorCode, 0);
}

// ---- round trip of every scalar kind through the host ----

TEST_F(VariableBridge, EveryScalarKindRoundTripsThroughTheHost) {
  // Values are placed by the host side first and read by the plug-in, and the second half of the
  // test goes the other way, so matching mistakes in one direction cannot hide each other.
  Store().Set("vReal", host::RealValue(1.5));
  Store().Set("vText", host::TextValue(Handles(), "texte é"));
  Store().Set("vDate", host::DateValue(14, 7, 1789));
  Store().Set("vBool", host::BooleanValue(true));
  Store().Set("vLong", host::LongintValue(-123456));
  Store().Set("vTime", host::TimeValue(45296));
  Store().Set("vPict", host::PictureValue(Handles(), "IMG", {4, 5, 6}));
  Store().Set("vBlob", host::BlobValue(Handles(), "BLOB"));
  Store().Set("vString", host::StringValue("chaîne", 80));

  EXPECT_EQ(PA_GetRealVariable(PA_GetVariable("vReal")), 1.5);
  char text[32] = {0};
  // The é is a single byte in both the host's set and the plug-in's, so "texte é" has length 7 on
  // both sides.
  EXPECT_EQ(PA_GetTextVariable(PA_GetVariable("vText"), text), 7);
  EXPECT_EQ(std::string(text, 7), "texte \xE9");
  int16_t d = 0, m = 0, y = 0;
  PA_GetDateVariable(PA_GetVariable("vDate"), &d, &m, &y);
  // Folds the date into one number: 14 * 10000 + 7 * 100 + (1789 - 1789) = 140700. The year adds
  // nothing when it is right and is checked separately on the next line.
  EXPECT_EQ(d * 10000 + m * 100 + (y - 1789), 140700);
  EXPECT_EQ(y, 1789);
  EXPECT_EQ(PA_GetBooleanVariable(PA_GetVariable("vBool")), 1);
  EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable("vLong")), -123456);
  EXPECT_EQ(PA_GetTimeVariable(PA_GetVariable("vTime")), 45296);
  char bytes[8] = {0};
  PA_PictureInfo info{};
  EXPECT_EQ(PA_GetPictureVariable(PA_GetVariable("vPict"), bytes, &info), 3);
  EXPECT_EQ(std::string(bytes, 3), "IMG");
  EXPECT_EQ(info.info2, 5);
  EXPECT_EQ(PA_GetBlobVariable(PA_GetVariable("vBlob"), bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "BLOB");
  char string[256];
  const PA_Variable s = PA_GetVariable("vString");
  PA_GetStringVariable(s, string);
  EXPECT_STREQ(string, "cha\xEEne");
  // Reading keeps the declared size of 80; it is the string setter that records 256.
  EXPECT_EQ(Val(s.u.string.size), 80);

  // And back: each value written by the plug-in reads the same in the host.
  PA_Variable v{};
  // One record is reused for the three writes. None of these kinds holds a handle, so overwriting
  // it loses nothing that would need releasing.
  PA_SetDateVariable(&v, 1, 1, 2000);
  PA_SetVariable("vDate", v, 0);
  EXPECT_TRUE(host::DateOf(Store().Get("vDate")) == (host::HostDate{1, 1, 2000}));
  PA_SetStringVariable(&v, "\xE9t\xE9");
  PA_SetVariable("vString", v, 0);
  EXPECT_EQ(host::StringOf(Store().Get("vString")), "été");
  PA_SetBooleanVariable(&v, 0);
  PA_SetVariable("vBool", v, 0);
  EXPECT_FALSE(host::BooleanOf(Store().Get("vBool")));
}
