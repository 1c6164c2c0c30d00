/*
 * Exercises the conversions between the host's values and the plug-in's own strings, texts, data
 * and pictures. Most tests send a value through the emulated host and compare the bytes on each
 * side. Where the request itself matters, a spy replaces the text service and the recorded codes
 * and lengths are checked instead. The character set on the plug-in's side is process-wide state,
 * which the fixture asks to be ANSI before each test and two tests change for themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "charset.h"
#include "hostapi/convert.h"
#include "hostapi/handles.h"

namespace {

// "café €" in each set: é is 0x8E in Mac Roman and 0xE9 in Windows-1252; € is 0xDB and 0x80.
const std::string kMacRoman = "caf\x8E \xDB";
const std::string kAnsi = "caf\xE9 \x80";

// What the spy keeps of one request: param1, param2 and param4 of the call block, in that order.
struct TextCallSeen {
  intptr_t op, form, length;
};

}  // namespace

class ConvertBridge : public BridgeTest {
 protected:
  // Replaces the text service by a spy that records what the plug-in sends and answers nothing.
  void SpyOnTextService() {
    Host().Register(kSelText, [this](HostCallBlock& b) {
      seen_.push_back({b.param1, b.param2, b.param4});
    });
  }
  std::vector<TextCallSeen> seen_;
};

TEST_F(ConvertBridge, StringsRoundTripBetweenMacRomanAndAnsi) {
  uint8_t hostString[256];
  // A host string carries its length in byte 0 and has no terminator, while the user's side is
  // NUL-terminated.
  hostString[0] = static_cast<uint8_t>(kMacRoman.size());
  std::memcpy(hostString + 1, kMacRoman.data(), kMacRoman.size());
  char user[256];
  ToUserString(hostString, user);
  EXPECT_EQ(std::string(user), kAnsi);

  uint8_t back[256] = {0};
  FromUserString(user, back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), kMacRoman);
}

TEST_F(ConvertBridge, SubOperationAndFormCodeFollowTheSetsAndForms) {
  SpyOnTextService();
  char buffer[256];
  struct Case {
    const char* label;
    int32_t sourceForm, sourceSet, destinationForm, destinationSet;
    intptr_t op, form;
  };
  // Form 0 is Z and 1 is L; set 0 is the host's and 1 is ANSI. The operation depends on the sets
  // alone: 2 from host to ANSI, 3 from ANSI to host, 4 when they are equal. The form code depends
  // on the forms alone, and becomes -1 if either is unknown.
  const Case cases[] = {
      {"Z host -> L host", 0, 0, 1, 0, 4, 3},
      {"L host -> Z ANSI", 1, 0, 0, 1, 2, 2},
      {"Z ANSI -> L host", 0, 1, 1, 0, 3, 3},
      {"L -> L", 1, 0, 1, 0, 4, 1},
      {"Z -> Z, same set", 0, 1, 0, 1, 4, 4},
      {"unknown source form", 2, 0, 1, 0, 4, -1},
      {"unknown destination form", 1, 0, 7, 1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    seen_.clear();
    PA_ConvertStrings("x", c.sourceForm, c.sourceSet, buffer, c.destinationForm, c.destinationSet);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].op, c.op);
    EXPECT_EQ(seen_[0].form, c.form);
  }
}

TEST_F(ConvertBridge, TextsRoundTripAndCountWithoutATerminator) {
  int32_t length = static_cast<int32_t>(kAnsi.size());
  PA_Handle text = FromUserText(kAnsi.data(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(Handles().Bytes(text), kMacRoman);

  // Without a buffer the call only counts, so a caller can size its buffer first.
  EXPECT_EQ(ToUserText(text, nullptr), 6);
  char buffer[8];
  // The fill shows where writing stops: byte 6 must still be '#', so a caller who needs a
  // terminator has to add it.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ToUserText(text, buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), kAnsi);
  EXPECT_EQ(buffer[6], '#');
  PA_DisposeHandle(text);
}

TEST_F(ConvertBridge, NullSourcesGiveNothingWithoutAHostCall) {
  // Forgets calls made earlier, so the empty list at the end speaks only for the conversions
  // below.
  Host().ClearCalls();
  char buffer[4] = "abc";
  EXPECT_EQ(ToUserText(nullptr, buffer), 0);
  EXPECT_STREQ(buffer, "abc");
  int32_t length = 5;
  EXPECT_EQ(FromUserText(nullptr, &length), nullptr);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(ToUserData(nullptr, buffer), 0);
  EXPECT_EQ(FromUserData(nullptr, 3), nullptr);
  EXPECT_EQ(ToUserPicture(nullptr, buffer, nullptr), 0);
  EXPECT_EQ(FromUserPicture(nullptr, 3, PA_PictureInfo{}), nullptr);
  EXPECT_TRUE(Host().Calls().empty());
}

TEST_F(ConvertBridge, TextLengthIsCappedOnlyOnTheHostSetPath) {
  SpyOnTextService();
  const std::string big(40000, 'x');
  int32_t length = 40000;
  // With equal sets the request is operation 5 and its length is cut from 40000 to 32000; with
  // ANSI it is operation 3 and the full length goes through.
  sUserCharSet = 0;
  FromUserText(big.data(), &length);
  sUserCharSet = 1;
  int32_t ansiLength = 40000;
  FromUserText(big.data(), &ansiLength);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].op, 5);
  EXPECT_EQ(seen_[0].length, 32000);
  EXPECT_EQ(seen_[1].op, 3);
  EXPECT_EQ(seen_[1].length, 40000);
}

// With the host's own set on the plug-in's side (as a build starts before it asks for ANSI),
// texts travel both ways byte for byte.
TEST_F(ConvertBridge, TextsInTheHostsOwnSetTravelUnconverted) {
  sUserCharSet = 0;
  int32_t length = static_cast<int32_t>(kMacRoman.size());
  PA_Handle text = FromUserText(kMacRoman.data(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Handles().Bytes(text), kMacRoman);
  char buffer[8] = {0};
  EXPECT_EQ(ToUserText(text, buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), kMacRoman);
  PA_DisposeHandle(text);
}

TEST_F(ConvertBridge, DataIsCopiedUnconverted) {
  // The explicit 4 is needed because the first byte is NUL. The others lie above 0x7F, where a
  // character set conversion would show.
  const std::string bytes("\x00\x8E\xFF\x80", 4);
  PA_Handle data = FromUserData(bytes.data(), 4);
  EXPECT_EQ(Handles().Bytes(data), bytes);
  char out[4];
  EXPECT_EQ(ToUserData(data, out), 4);
  EXPECT_EQ(std::string(out, 4), bytes);
  PA_DisposeHandle(data);
}

TEST_F(ConvertBridge, PicturesCarryTheirSixByteTrailer) {
  const PA_PictureInfo info{1, -2, 300};
  PA_Handle picture = FromUserPicture("PICT", 4, info);
  ASSERT_NE(picture, nullptr);
  // 4 picture bytes plus three 2-byte values make 10. ToUserPicture reports only the 4.
  EXPECT_EQ(PA_GetHandleSize(picture), 10);

  char bytes[4];
  PA_PictureInfo back{9, 9, 9};
  EXPECT_EQ(ToUserPicture(picture, bytes, &back), 4);
  EXPECT_EQ(std::string(bytes, 4), "PICT");
  EXPECT_EQ(back.info1, 1);
  EXPECT_EQ(back.info2, -2);
  EXPECT_EQ(back.info3, 300);
  PA_PictureInfo only{9, 9, 9};
  GetPictureInfo(picture, &only);
  EXPECT_EQ(only.info3, 300);
  EXPECT_FALSE(Handles().IsLocked(picture));
  PA_DisposeHandle(picture);
}

TEST_F(ConvertBridge, APictureWhoseBlockCannotBeLockedIsNeitherMadeNorRead) {
  PA_Handle picture = FromUserPicture("PICT", 4, PA_PictureInfo{1, 2, 3});
  const std::size_t live = Handles().LiveCount();
  // The original service is kept so that only lock requests fail; sizing, allocation and release
  // still work.
  const host::ServiceHandler handles = Host().Service(kSelHandle);
  Host().Register(kSelHandle, [&](HostCallBlock& b) {
    if (b.param1 == kHandleLock) {
      b.param3 = 0;
      b.error = host::kHostError;
      return;
    }
    handles(b);
  });
  // An unfilled block would hand the host leftover bytes as a picture: none is made.
  EXPECT_EQ(FromUserPicture("ABCD", 4, PA_PictureInfo{}), nullptr);
  // The block allocated before the lock failed must have been released again.
  EXPECT_EQ(Handles().LiveCount(), live);
  char bytes[4] = {'u', 'u', 'u', 'u'};
  PA_PictureInfo info{9, 9, 9};
  EXPECT_EQ(ToUserPicture(picture, bytes, &info), 0);
  EXPECT_EQ(std::string(bytes, 4), "uuuu");
  // The size alone needs no lock.
  EXPECT_EQ(ToUserPicture(picture, nullptr, nullptr), 4);
  // The replacement refers to this test's locals, so it has to be removed before the test returns;
  // TearDown still uses the host.
  Host().Register(kSelHandle, handles);
  PA_DisposeHandle(picture);
}

TEST_F(ConvertBridge, PictureHandlesWithoutRoomForTheTrailer) {
  // Exactly a trailer, with the values 1, 2 and 3 low byte first: an empty picture of 6 - 6 = 0
  // bytes whose information can still be read.
  PA_Handle six = Handles().NewFrom(std::string("\x01\x00\x02\x00\x03\x00", 6));
  PA_PictureInfo info{9, 9, 9};
  EXPECT_EQ(ToUserPicture(six, nullptr, &info), 0);
  EXPECT_EQ(info.info1, 1);
  EXPECT_EQ(info.info3, 3);

  PA_Handle empty = PA_NewHandle(0);
  PA_PictureInfo none{9, 9, 9};
  char untouched[2] = "u";
  // An empty handle gives 0 - 6 = -6, and callers must treat a negative size as no picture.
  EXPECT_EQ(ToUserPicture(empty, untouched, &none), -6);
  EXPECT_STREQ(untouched, "u");
  EXPECT_EQ(none.info1, 9);  // nothing copied on a negative size
  // Unlike ToUserPicture, this call does write when there is no trailer: it sets the three values
  // to zero.
  GetPictureInfo(empty, &none);
  EXPECT_EQ(none.info1, 0);
  EXPECT_EQ(none.info2, 0);
  EXPECT_EQ(none.info3, 0);
}

TEST_F(ConvertBridge, AlertShowsTheMessageInTheHostsSet) {
  // Passed on unconverted, 0xE9 would show as È, its meaning in Mac Roman.
  PA_Alert("caf\xE9");
  ASSERT_EQ(Host().Alerts().size(), 1u);
  EXPECT_EQ(Host().Alerts()[0], "café");
}
