#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bridge_fixture.h"
#include "hostapi/convert.h"
#include "hostapi/handles.h"

using HandleBridge = BridgeTest;

TEST_F(HandleBridge, NewSizeLockAndDispose) {
  PA_Handle h = PA_NewHandle(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_EQ(PA_GetHandleSize(h), 16);
  char* block = PA_LockHandle(h);
  ASSERT_EQ(block, *h);
  EXPECT_TRUE(Handles().IsLocked(h));
  std::memcpy(block, "0123456789abcdef", 16);
  PA_UnlockHandle(h);
  EXPECT_FALSE(Handles().IsLocked(h));
  EXPECT_EQ(Handles().Bytes(h), "0123456789abcdef");
  PA_DisposeHandle(h);
  EXPECT_FALSE(Handles().IsLive(h));
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(HandleBridge, ResizeMovesAnUnlockedBlockAndKeepsItsBytes) {
  PA_Handle h = PA_NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  char* before = *h;
  EXPECT_EQ(PA_SetHandleSize(h, 4000), 1);
  EXPECT_NE(*h, before);
  EXPECT_EQ(PA_GetHandleSize(h), 4000);
  EXPECT_EQ(Handles().Bytes(h).substr(0, 4), "abcd");
  EXPECT_EQ(PA_SetHandleSize(h, 2), 1);
  EXPECT_EQ(Handles().Bytes(h), "ab");
  PA_DisposeHandle(h);
}

// A resize from `from` to `to` bytes keeps the bytes both sizes hold and leaves the added ones
// uncleared; gives the block's address before the resize.
char* ResizeKeepsBytes(host::HandleStore& store, int32_t from, int32_t to, PA_Handle& h) {
  h = PA_NewHandle(from);
  if (h == nullptr) {
    ADD_FAILURE() << "no block";
    return nullptr;
  }
  std::string bytes(static_cast<std::size_t>(from), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::memcpy(*h, bytes.data(), bytes.size());
  char* before = *h;
  EXPECT_EQ(PA_SetHandleSize(h, to), 1);
  EXPECT_EQ(PA_GetHandleSize(h), to);
  const std::string after = store.Bytes(h);
  const std::size_t kept = static_cast<std::size_t>(std::min(from, to));
  EXPECT_EQ(after.substr(0, kept), bytes.substr(0, kept));
  if (to > from) {
    EXPECT_EQ(after.substr(kept), std::string(after.size() - kept, '\xA5'));
  }
  return before;
}

struct ResizeCase {
  int32_t from, to;
};
// Every crossing between malloc'd and mapped blocks (from 128 KiB on), and each direction within
// them.
const ResizeCase kResizeCases[] = {{100, 4000},      {100, 300000}, {200000, 900000},
                                   {900000, 200000}, {300000, 64},  {4000, 100}};

// Mapped blocks move by remapping: every resize still moves the block.
TEST_F(HandleBridge, ResizeMovesBlocksOfEverySizeAndKeepsTheirBytes) {
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    PA_Handle h = nullptr;
    char* before = ResizeKeepsBytes(Handles(), c.from, c.to, h);
    EXPECT_NE(*h, before);
    PA_DisposeHandle(h);
  }
}

// Without a move on every resize, a large block that grows by small steps stays where its room
// ahead lets it.
TEST_F(HandleBridge, ResizeWithoutForcedMovesKeepsBytesAndGrowsLargeBlocksInPlace) {
  Handles().MoveOnEveryResize(false);
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    PA_Handle h = nullptr;
    ResizeKeepsBytes(Handles(), c.from, c.to, h);
    PA_DisposeHandle(h);
  }
  PA_Handle growing = PA_NewHandle(200000);
  ASSERT_EQ(PA_SetHandleSize(growing, 300000), 1);  // room ahead: twice the mapping
  char* roomy = *growing;
  for (int32_t size = 301000; size <= 400000; size += 1000) {
    ASSERT_EQ(PA_SetHandleSize(growing, size), 1);
    EXPECT_EQ(*growing, roomy);
  }
  EXPECT_EQ(Handles().Bytes(growing).substr(300000), std::string(100000, '\xA5'));
  PA_DisposeHandle(growing);
}

TEST_F(HandleBridge, LockedLargeBlockShrinksInPlace) {
  PA_Handle h = PA_NewHandle(400000);
  char* block = PA_LockHandle(h);
  std::memcpy(block, "kept", 4);
  EXPECT_EQ(PA_SetHandleSize(h, 500000), 0);
  EXPECT_EQ(PA_SetHandleSize(h, 150000), 1);
  EXPECT_EQ(*h, block);
  EXPECT_EQ(PA_GetHandleSize(h), 150000);
  EXPECT_EQ(Handles().Bytes(h).substr(0, 4), "kept");
  PA_UnlockHandle(h);
  PA_DisposeHandle(h);
}

// A plug-in that keeps a block's address across a resize must fail loudly, large blocks included.
TEST_F(HandleBridge, StaleAddressOfAMovedLargeBlockFaults) {
  PA_Handle h = PA_NewHandle(300000);
  volatile char* stale = *h;
  ASSERT_EQ(PA_SetHandleSize(h, 600000), 1);
  EXPECT_DEATH({ (void)stale[10]; }, "");
  PA_DisposeHandle(h);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(HandleBridge, ReadPastTheEndOfALargeBlockIsCaught) {
  PA_Handle h = PA_NewHandle(300001);
  volatile char* block = *h;
  EXPECT_DEATH({ (void)block[300001]; }, "");
  ASSERT_EQ(PA_SetHandleSize(h, 200001), 1);
  block = *h;
  EXPECT_DEATH({ (void)block[200001]; }, "");
  PA_DisposeHandle(h);
}
#endif

TEST_F(HandleBridge, RefusedResizeReportsZeroAndKeepsTheSize) {
  PA_Handle h = PA_NewHandle(8);
  Handles().RefuseSizesAbove(100);
  EXPECT_EQ(PA_SetHandleSize(h, 101), 0);
  EXPECT_NE(sErrorCode, 0);
  EXPECT_EQ(PA_GetHandleSize(h), 8);
  EXPECT_EQ(PA_NewHandle(200), nullptr);
  // A locked block cannot move, so it cannot grow.
  PA_LockHandle(h);
  EXPECT_EQ(PA_SetHandleSize(h, 50), 0);
  PA_UnlockHandle(h);
  EXPECT_EQ(PA_SetHandleSize(h, 50), 1);
  PA_DisposeHandle(h);
}

TEST_F(HandleBridge, DisposingNullClearsTheErrorWithoutCallingTheHost) {
  sErrorCode = 7;
  Host().ClearCalls();
  PA_DisposeHandle(nullptr);
  EXPECT_EQ(sErrorCode, 0);
  EXPECT_TRUE(Host().Calls().empty());
}

TEST(MoveBlock, CopiesOnlyWithBothAddressesAndAPositiveLength) {
  struct Case {
    bool source, destination;
    int32_t length;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, 3, "abc---"},  {true, true, 0, "------"}, {true, true, -4, "------"},
      {false, true, 3, "------"}, {true, false, 3, "------"},
  };
  for (const Case& c : cases) {
    char destination[7] = "------";
    PA_MoveBlock(c.source ? "abcdef" : nullptr, c.destination ? destination : nullptr, c.length);
    EXPECT_STREQ(destination, c.expected) << c.length;
  }
}

TEST(MoveBlock, OverlappingUpwardCopiesByteByByteInIncreasingOrder) {
  char bytes[8] = "ab-----";
  PA_MoveBlock(bytes, bytes + 2, 5);
  EXPECT_STREQ(bytes, "abababa");
}

// Outside the fixture, whose teardown expects no such request.
TEST(StaleHandles, RequestsOnAReleasedHandleAreRefusedAndCounted) {
  host::EmulatedHost emulated;
  gCallZorvan = &host::EmulatedHost::Callback;
  PA_Handle h = PA_NewHandle(4);
  ASSERT_NE(h, nullptr);
  PA_DisposeHandle(h);
  EXPECT_EQ(emulated.Handles().StaleUses(), 0u);

  // The released handle is only a number now: the host looks it up and never follows it.
  PA_DisposeHandle(h);
  EXPECT_NE(sErrorCode, 0);
  EXPECT_EQ(PA_SetHandleSize(h, 8), 0);
  EXPECT_EQ(PA_GetHandleSize(h), 0);
  EXPECT_EQ(PA_LockHandle(h), nullptr);
  PA_UnlockHandle(h);
  EXPECT_EQ(ToUserText(h, nullptr), 0);
  EXPECT_EQ(emulated.Handles().StaleUses(), 6u);

  // A null handle names no block: asking its size is no stale use.
  EXPECT_EQ(PA_GetHandleSize(nullptr), 0);
  EXPECT_EQ(emulated.Handles().StaleUses(), 6u);

  // A new block does not take the released handle over, and handles the host never made (one of
  // the program's own, one inside a live handle's record) are stale too.
  PA_Handle again = PA_NewHandle(4);
  EXPECT_NE(again, h);
  EXPECT_EQ(PA_GetHandleSize(h), 0);
  char* own = nullptr;
  EXPECT_EQ(PA_GetHandleSize(&own), 0);
  EXPECT_EQ(PA_GetHandleSize(reinterpret_cast<PA_Handle>(reinterpret_cast<char*>(again) + 8)), 0);
  EXPECT_EQ(emulated.Handles().StaleUses(), 9u);
  PA_DisposeHandle(again);
  gCallZorvan = nullptr;
  sErrorCode = 0;
}
