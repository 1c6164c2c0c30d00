/*
 * Exercises the array entry points of the plugin bridge against a simulated host whose blocks can
 * be measured, refused more memory or moved. The tests build arrays with the host helpers, act on
 * them through the PA_ functions, then read the raw block or the live handles back, so a getter
 * and a setter that share a mistake can't hide it. Arrays carry an element 0 besides the elements
 * they count, so a block for count n holds n + 1 elements. Resizing comes first, then index and
 * kind checks, element layout, runs of elements, and last the bit helpers, which need no host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "arrays.h"
#include "bridge_fixture.h"
#include "hostapi/arrays.h"
#include "values.h"

namespace {

// Reads the count straight from the variable, so a test sees the stored field even where
// PA_GetArrayNbElements is itself being checked.
int32_t CountOf(const PA_Variable& array) { return array.u.array.count; }

}  // namespace

// Adds two views of an array's block to the fixture: its size, and a copy of its bytes. The copy
// outlives a resize or a move of the block, so it can serve as a before image.
class ArrayBridge : public BridgeTest {
 protected:
  int32_t BlockSize(const PA_Variable& array) { return host::BlockSizeOf(Handles(), array); }
  // Bytes come back as a std::string, which compares embedded zeros too. Tests with an array whose
  // elements handle is null skip this call.
  std::string Block(const PA_Variable& array) { return Handles().Bytes(host::BlockOf(array)); }
};

TEST_F(ArrayBridge, GrowingALongintArrayKeepsItsElementsAndAddsZeros) {
  // Four values give count 3, since the first one is element 0: (3 + 1) * 4 = 16 bytes. Growing to
  // 5 needs (5 + 1) * 4 = 24.
  PA_Variable array = host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {7, 10, 20, 30});
  ASSERT_EQ(BlockSize(array), 16);
  PA_ResizeArray(&array, 5);
  EXPECT_EQ(CountOf(array), 5);
  EXPECT_EQ(PA_GetArrayNbElements(array), 5);
  EXPECT_EQ(BlockSize(array), 24);
  const int32_t expected[] = {7, 10, 20, 30, 0, 0};
  for (int32_t i = 0; i <= 5; ++i) EXPECT_EQ(PA_GetLongintInArray(array, i), expected[i]) << i;
}

// Every kind without handles: the old bytes stay, the new ones read 0 (the host leaves a pattern
// in what it adds to a block).
TEST_F(ArrayBridge, GrowingClearsTheNewBytesOfEveryKind) {
  // The sizes follow from 6 elements, 0 to 5: reals 6 * 8 = 48, dates 6 * 6 = 36. Strings add the
  // two bytes in front that keep the element size, 2 + 6 * 9 = 56. Booleans pack into bits, 5 / 8
  // + 1 = 1 byte.
  const struct {
    int32_t kind;
    int16_t stringSize;
    int32_t grownSize;  // bytes for 5 elements
  } cases[] = {
      {kindArrayReal, 0, 48},   {kindArrayInteger, 0, 12}, {kindArrayLongint, 0, 24},
      {kindArrayDate, 0, 36},   {kindArrayOther, 0, 252},  {kindArrayString, 9, 56},
      {kindArrayBoolean, 0, 1},
  };
  for (const auto& c : cases) {
    PA_Variable array = host::NewArray(Handles(), c.kind, 2, c.stringSize);
    // The size bytes of a string array must survive the fill, because the resize reads the element
    // size from there to work out the new block size.
    const int32_t oldSize = BlockSize(array);
    // Fill everything after a string array's element size with a mark to keep.
    const int32_t from = c.kind == kindArrayString ? 2 : 0;
    // For booleans the mark is 0x07, bits 0 to 2, which are exactly the elements of an array of
    // count 2. Higher bits would belong to no element yet.
    std::memset(*host::BlockOf(array) + from, c.kind == kindArrayBoolean ? 0x07 : 0x5C,
                static_cast<std::size_t>(oldSize - from));
    const std::string before = Block(array);

    PA_ResizeArray(&array, 5);
    EXPECT_EQ(CountOf(array), 5) << c.kind;
    EXPECT_EQ(BlockSize(array), c.grownSize) << c.kind;
    const std::string after = Block(array);
    // Growing from 2 to 5 booleans adds no byte, so there is no new tail to compare. The new
    // elements are bits of the byte already there and must read as cleared.
    if (c.kind == kindArrayBoolean) {
      EXPECT_EQ(after, std::string(1, '\x07')) << "elements 0 to 2 true, 3 to 5 false";
    } else {
      EXPECT_EQ(after.substr(0, before.size()), before) << c.kind;
      EXPECT_EQ(after.substr(before.size()), std::string(after.size() - before.size(), '\0'))
          << c.kind;
    }
  }
}

TEST_F(ArrayBridge, ShrinkingATextArrayReleasesTheDroppedTexts) {
  PA_Variable array = host::TextArray(Host(), {"", "one", "two", "three", "four", "five"});
  PA_Handle handles[6];
  // The handles are noted before the resize, because the dropped elements can't be read from the
  // array afterwards.
  for (int32_t i = 0; i <= 5; ++i) handles[i] = host::ElementOf<TextElement>(array, i).handle;
  // Element 4 holds no text: nothing to release there.
  Handles().Dispose(handles[4]);
  host::PutElement(array, 4, TextElement{0, nullptr});
  // Counted after element 4 lost its text, so the shrink should lower it by two, for elements 3
  // and 5. Releasing the null handle of element 4 must not disturb the count.
  const std::size_t live = Handles().LiveCount();

  PA_ResizeArray(&array, 2);
  EXPECT_EQ(CountOf(array), 2);
  EXPECT_EQ(BlockSize(array), static_cast<int32_t>(3 * sizeof(TextElement)));
  EXPECT_FALSE(Handles().IsLive(handles[3]));
  EXPECT_FALSE(Handles().IsLive(handles[5]));
  EXPECT_EQ(Handles().LiveCount(), live - 2);
  EXPECT_EQ(host::TextElementOf(Host(), array, 2), "two");

  // Grown again, the new elements hold no handle.
  PA_ResizeArray(&array, 4);
  // The space reused by elements 3 and 4 once held handles that are now released. A stale one left
  // here would be released a second time by a later shrink or write.
  for (int32_t i = 3; i <= 4; ++i) {
    const TextElement element = host::ElementOf<TextElement>(array, i);
    const PA_Handle handle = element.handle;
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(element.length, 0);
    EXPECT_EQ(PA_GetTextInArray(array, i, nullptr), 0);
  }
}

TEST_F(ArrayBridge, ShrinkingAPictureArrayReleasesTheDroppedPictures) {
  const PA_Handle kept = Handles().NewFrom(std::string(6, '\0'));
  const PA_Handle dropped = Handles().NewFrom(std::string(6, '\0'));
  // Element 0 has no picture, kept is element 1 and dropped is element 2. Shrinking to count 1
  // leaves two handles in the block.
  PA_Variable array = host::ArrayOf<PA_Handle>(Handles(), kindArrayPicture, {nullptr, kept, dropped});
  PA_ResizeArray(&array, 1);
  EXPECT_EQ(BlockSize(array), static_cast<int32_t>(2 * sizeof(PA_Handle)));
  EXPECT_TRUE(Handles().IsLive(kept));
  EXPECT_FALSE(Handles().IsLive(dropped));
}

TEST_F(ArrayBridge, BooleanArraysTakeOneBitAnElement) {
  // The block takes count / 8 + 1 bytes, which makes room for element 0. Count 7 means 8 bits and
  // fits one byte, while count 8 means 9 bits and needs a second.
  const struct {
    int32_t count, bytes;
  } sizes[] = {{0, 1}, {7, 1}, {8, 2}, {9, 2}, {16, 3}};
  for (const auto& c : sizes) {
    PA_Variable array = host::NewArray(Handles(), kindArrayBoolean, 3);
    PA_ResizeArray(&array, c.count);
    EXPECT_EQ(BlockSize(array), c.bytes) << c.count;
  }

  PA_Variable array = host::NewArray(Handles(), kindArrayBoolean, 9);
  PA_SetBooleanInArray(array, 9, 1);
  // The explicit length 2 is needed because the literal starts with a zero byte, which would
  // otherwise end the string at once.
  EXPECT_EQ(Block(array), std::string("\x00\x02", 2)) << "element 9 is bit 1 of byte 1";
  EXPECT_EQ(PA_GetBooleanInArray(array, 9), 1);
  EXPECT_EQ(PA_GetBooleanInArray(array, 8), 0);
  // Any nonzero value means true and sets a single bit. Writing the 7 itself would give 0x07 and
  // turn elements 1 and 2 on as well.
  PA_SetBooleanInArray(array, 0, 7);
  PA_SetBooleanInArray(array, 9, 0);
  EXPECT_EQ(Block(array), std::string("\x01\x00", 2));
  EXPECT_TRUE(host::BooleanElementOf(array, 0));

  // Shrinking keeps the last byte whole; growing again must not bring its old bits back.
  PA_Variable all = host::BooleanArray(Handles(), {true, true, true, true, true, true, true, true});
  // Counts 7 and 3 both need one byte, so the block keeps its size through both calls and bits 4
  // to 7 stay allocated. They have to be cleared explicitly for elements 4 to 7 to read 0 after
  // the regrowth.
  PA_ResizeArray(&all, 3);
  PA_ResizeArray(&all, 7);
  for (int32_t i = 0; i <= 7; ++i) EXPECT_EQ(PA_GetBooleanInArray(all, i), i <= 3 ? 1 : 0) << i;
}

TEST_F(ArrayBridge, StringArraysKeepTheirElementSizeAheadOfElementZero) {
  // Each element takes 81 bytes, a length byte and up to 80 characters. With the 2 bytes in front,
  // count 10 gives 2 + 11 * 81 = 893.
  PA_Variable array = host::StringArray(Handles(), 81, {"", "first"});
  EXPECT_EQ(PA_GetArrayStringSize(array), 81);
  PA_ResizeArray(&array, 10);
  EXPECT_EQ(BlockSize(array), 893);
  EXPECT_EQ(PA_GetArrayStringSize(array), 81);
  EXPECT_EQ(host::StringElementOf(array, 1), "first");

  EXPECT_TRUE(PA_SetStringInArray(array, 3, "caf\xE9"));  // ANSI
  const std::string block = Block(array);
  // Element 3 starts at 2 + 3 * 81 = 245 with its length byte. The literal is split after \x04
  // because c, a and f are hex digits and would be read as part of the escape.
  EXPECT_EQ(block.substr(245, 5), "\x04" "caf\x8E") << "element 3 starts at byte 245, in Mac Roman";
  char buffer[256];
  PA_GetStringInArray(array, 3, buffer);
  EXPECT_STREQ(buffer, "caf\xE9");

  // A string longer than an element holds is cut to S - 1 characters: its neighbours and the end
  // of the block stay intact.
  PA_SetStringInArray(array, 4, "next");
  // The result is false when the string was cut, although the shortened text is still written.
  // Exactly 80 characters, as for element 6 below, fit whole and give true.
  EXPECT_FALSE(PA_SetStringInArray(array, 3, std::string(200, 'x').c_str()));
  EXPECT_EQ(host::StringElementOf(array, 3), std::string(80, 'x'));
  EXPECT_EQ(host::StringElementOf(array, 4), "next");
  EXPECT_TRUE(PA_SetStringInArray(array, 6, std::string(80, 'z').c_str()));
  // Element 10 is the last one and fills bytes 812 to 892, so a write beyond its 81 bytes would
  // run off the end of the block.
  EXPECT_FALSE(PA_SetStringInArray(array, 10, std::string(200, 'y').c_str()));
  EXPECT_EQ(host::StringElementOf(array, 10), std::string(80, 'y'));
  EXPECT_EQ(BlockSize(array), 893);

  // The host may move the unlocked block during the string's conversion: the element is written
  // where the block is afterwards.
  const PA_Handle elements = host::BlockOf(array);
  // The original handler is fetched before Register replaces it. Both wrappers below call this
  // one, so the second does not run the first.
  const host::ServiceHandler text = Host().Service(kSelText);
  Host().Register(kSelText, [&](HostCallBlock& b) {
    text(b);
    // Growing by one byte and going back gives the block a chance to move while its size and
    // contents stay the same. An element address taken before the conversion would then be stale.
    const int32_t size = Handles().Size(elements);
    Handles().SetSize(elements, size + 1);
    Handles().SetSize(elements, size);
  });
  PA_SetStringInArray(array, 5, "moved");
  EXPECT_EQ(host::StringElementOf(array, 5), "moved");
  // And when it moves before the conversion reads the element.
  Host().Register(kSelText, [&](HostCallBlock& b) {
    const int32_t size = Handles().Size(elements);
    Handles().SetSize(elements, size + 1);
    Handles().SetSize(elements, size);
    text(b);
  });
  char moved[256] = {0};
  PA_GetStringInArray(array, 5, moved);
  EXPECT_STREQ(moved, "moved");
}

TEST_F(ArrayBridge, NewRowsOfATwoDimensionalArrayAreFreshArraysOfRowZerosKind) {
  // One row besides row 0, with two columns. The block of this array holds the row variables
  // themselves, and each row owns a block of its own, hence the size of 4 heads for count 3 below.
  PA_Variable array = host::NewArray2D(Handles(), kindArrayReal, 1, 2);
  const PA_Handle row1Block = host::BlockOf(host::RowOf(array, 1));
  PA_ResizeArray(&array, 3);
  EXPECT_EQ(CountOf(array), 3);
  EXPECT_EQ(BlockSize(array), static_cast<int32_t>(4 * kArrayHeadSize));
  // An unchanged handle shows that growing carried row 1 over and did not build it anew.
  EXPECT_EQ(host::BlockOf(host::RowOf(array, 1)), row1Block);
  const PA_Handle row2 = host::BlockOf(host::RowOf(array, 2));
  const PA_Handle row3 = host::BlockOf(host::RowOf(array, 3));
  for (int32_t i = 2; i <= 3; ++i) {
    const PA_Variable row = PA_GetArrayInArray(array, i);
    EXPECT_EQ(row.kind, kindArrayReal) << i;
    EXPECT_EQ(PA_GetArrayNbElements(row), 0) << i;
    // A fresh row has count 0 but still owns its element 0, one real of 8 bytes.
    EXPECT_EQ(BlockSize(row), 8) << i;
    EXPECT_EQ(PA_GetRealInArray(row, 0), 0.0);
  }
  // Rows that shared one block would change together, and shrinking would release that block
  // twice.
  EXPECT_NE(row2, row3);

  // Shrinking releases the dropped rows' blocks; rows of a string kind keep their element size.
  PA_ResizeArray(&array, 1);
  EXPECT_FALSE(Handles().IsLive(row2));
  EXPECT_FALSE(Handles().IsLive(row3));
  EXPECT_TRUE(Handles().IsLive(row1Block));

  // Row 0 is the only row here, so the new row can take the element size 31 from nowhere else.
  PA_Variable strings = host::NewArray2D(Handles(), kindArrayString, 0, 1, 31);
  PA_ResizeArray(&strings, 1);
  EXPECT_EQ(PA_GetArrayStringSize(PA_GetArrayInArray(strings, 1)), 31);
}

TEST_F(ArrayBridge, ARefusedResizeKeepsTheCountThatDescribesTheBlock) {
  PA_Variable array = host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 1, 2, 3});
  // Count 1000 would need 1001 * 4 = 4004 bytes, well above this limit. The count must stay 3, or
  // accessors would accept indices beyond the 16 bytes that exist.
  Handles().RefuseSizesAbove(100);
  PA_ResizeArray(&array, 1000);
  EXPECT_EQ(CountOf(array), 3);
  EXPECT_EQ(BlockSize(array), 16);
  EXPECT_EQ(PA_GetLongintInArray(array, 3), 3);
  // A limit of -1 lifts the refusal, so the arrays built next can be allocated.
  Handles().RefuseSizesAbove(-1);

  // A refused shrink: the dropped texts are released all the same, and their elements, still
  // counted, hold no handle that was released.
  PA_Variable texts = host::TextArray(Host(), {"", "one", "two"});
  const PA_Handle two = host::ElementOf<TextElement>(texts, 2).handle;
  Handles().RefuseResizes(true);
  PA_ResizeArray(&texts, 1);
  Handles().RefuseResizes(false);
  // The block was not shortened, so the count stays at 2 and element 2 is still reachable. That is
  // why its released handle has to be replaced by null.
  EXPECT_EQ(CountOf(texts), 2);
  EXPECT_FALSE(Handles().IsLive(two));
  const PA_Handle left = host::ElementOf<TextElement>(texts, 2).handle;
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(host::TextElementOf(Host(), texts, 1), "one");

  // A count no block could hold is refused in the same way, before the host is asked.
  PA_Variable others = host::NewArray(Handles(), kindArrayOther, 1);
  Host().ClearCalls();
  // The largest int32_t plus element 0 already passes 32 bits, before it is multiplied by the 42
  // bytes of an element. A wrapped product could look like a small, valid size.
  PA_ResizeArray(&others, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(CountOf(others), 1);
  EXPECT_EQ(BlockSize(others), 84);
}

TEST_F(ArrayBridge, ResizesThatChangeNothingAskTheHostNothing) {
  PA_Variable array = host::ArrayOf<int16_t>(Handles(), kindArrayInteger, {0, 5});
  // The copy has its own elements field, so nulling it leaves the block of the first array in
  // place.
  PA_Variable noBlock = array;
  noBlock.u.array.elements = nullptr;
  PA_Variable scalar{};
  scalar.kind = kindLongint;
  scalar.u.longint = 9;
  const std::string before = Block(array);

  // Building the arrays may have called the host, so the record is emptied right before the
  // resizes under test.
  Host().ClearCalls();
  // Four reasons to do nothing follow: the same count, a negative count, an array without a block,
  // and a variable that is not an array.
  PA_ResizeArray(&array, 1);
  PA_ResizeArray(&array, -1);
  PA_ResizeArray(&noBlock, 4);
  PA_ResizeArray(&scalar, 4);
  EXPECT_TRUE(Host().Calls().empty());
  EXPECT_EQ(CountOf(array), 1);
  EXPECT_EQ(Block(array), before);
  EXPECT_EQ(CountOf(noBlock), 1);
  EXPECT_EQ(host::LongintOf(scalar), 9);
  // A variable that is no array answers -1, which keeps it apart from an array of count 0. The
  // string size of an array of another kind is 0.
  EXPECT_EQ(PA_GetArrayNbElements(scalar), -1);
  EXPECT_EQ(PA_GetArrayStringSize(array), 0);
}

TEST_F(ArrayBridge, AccessorsTakeIndicesFromZeroToTheCount) {
  PA_Variable array = host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {100, 101, 102});
  // The count is 2, so index 2 is the last one accepted and 3 the first refused. The stored values
  // start at 100, so the 0 given for a refused index can't be mistaken for an element.
  const struct {
    int32_t index;
    bool inRange;
  } cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PA_GetLongintInArray(array, c.index), c.inRange ? 100 + c.index : 0) << c.index;
    // Taken anew for each index, because the accepted ones before it have already changed the
    // block.
    const std::string before = Block(array);
    PA_SetLongintInArray(array, c.index, -7);
    if (c.inRange) {
      EXPECT_EQ(host::ElementOf<int32_t>(array, c.index), -7) << c.index;
    } else {
      EXPECT_EQ(Block(array), before) << c.index;
    }
  }
}

// Each getter outside its array (index n + 1, the wrong kind, no block) gives its default and
// each setter writes nothing.
TEST_F(ArrayBridge, AccessorsOutsideTheirArrayGiveDefaultsAndWriteNothing) {
  PA_Variable integers = host::ArrayOf<int16_t>(Handles(), kindArrayInteger, {1, 2});
  PA_Variable reals = host::ArrayOf<double>(Handles(), kindArrayReal, {1.5, 2.5});
  PA_Variable dates = host::ArrayOf<host::HostDate>(Handles(), kindArrayDate, {{1, 2, 3}, {4, 5, 6}});
  PA_Variable strings = host::StringArray(Handles(), 16, {"a", "b"});
  PA_Variable texts = host::TextArray(Host(), {"a", "b"});
  PA_Variable booleans = host::BooleanArray(Handles(), {true, true});
  PA_Variable rows = host::NewArray2D(Handles(), kindArrayLongint, 1, 1);
  PA_Variable longints = host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {1, 2});
  PA_Variable unblocked = longints;
  unblocked.u.array.elements = nullptr;

  // These arrays have count 1, so index 2 lies just past the end. Index 1 of longints is valid and
  // fails only by kind, which is why the loop leaves out the longint accessors and they are
  // checked after it.
  const struct {
    const PA_Variable* array;
    int32_t index;
  } outside[] = {{&integers, 2}, {&reals, 2},    {&dates, 2},     {&strings, 2},
                 {&texts, 2},    {&booleans, 2}, {&rows, 2},      {&longints, 1},
                 {&unblocked, 1}};
  for (const auto& c : outside) {
    const PA_Variable& a = *c.array;
    const std::string before = a.u.array.elements != nullptr ? Block(a) : std::string();
    EXPECT_EQ(PA_GetIntegerInArray(a, c.index), 0);
    EXPECT_EQ(PA_GetRealInArray(a, c.index), 0.0);
    // The parts start at 9 so that the getter has to write zeros itself. Null outputs, passed
    // next, must be accepted as well.
    int16_t day = 9, month = 9, year = 9;
    PA_GetDateInArray(a, c.index, &day, &month, &year);
    EXPECT_EQ(day + month + year, 0);
    PA_GetDateInArray(a, c.index, nullptr, nullptr, nullptr);
    char buffer[256] = "untouched";
    PA_GetStringInArray(a, c.index, buffer);
    // Unlike the date getter, the string getter leaves its output alone when refused, so a caller
    // has to initialise the buffer to tell the two outcomes apart.
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(PA_GetTextInArray(a, c.index, buffer), 0);
    EXPECT_EQ(PA_GetBooleanInArray(a, c.index), 0);
    EXPECT_EQ(PA_GetArrayInArray(a, c.index).kind, kindUndefined);

    PA_SetIntegerInArray(a, c.index, 5);
    PA_SetRealInArray(a, c.index, 5.0);
    PA_SetDateInArray(a, c.index, 5, 5, 5);
    PA_SetStringInArray(a, c.index, "five");
    PA_SetTextInArray(a, c.index, "five", 4);
    PA_SetBooleanInArray(a, c.index, 0);
    if (a.u.array.elements != nullptr) {
      EXPECT_EQ(Block(a), before) << int{a.kind};
    }
  }
  EXPECT_EQ(PA_GetLongintInArray(unblocked, 1), 0);
  EXPECT_EQ(PA_GetIntegerInArray(longints, 1), 0) << "an integer getter on a longint array";
  EXPECT_EQ(PA_GetLongintInArray(longints, 1), 2);
}

TEST_F(ArrayBridge, ElementsTravelInTheHostsLayout) {
  PA_Variable integers = host::NewArray(Handles(), kindArrayInteger, 2);
  PA_SetIntegerInArray(integers, 2, -2);
  // Each setter is checked through the raw element before the matching getter is used, which fixes
  // the layout in the block and not just the agreement of the two.
  EXPECT_EQ(host::ElementOf<int16_t>(integers, 2), -2);
  EXPECT_EQ(PA_GetIntegerInArray(integers, 2), -2);

  PA_Variable reals = host::NewArray(Handles(), kindArrayReal, 2);
  PA_SetRealInArray(reals, 1, 6.25);
  EXPECT_EQ(host::ElementOf<double>(reals, 1), 6.25);
  EXPECT_EQ(PA_GetRealInArray(reals, 1), 6.25);

  PA_Variable dates = host::NewArray(Handles(), kindArrayDate, 2);
  PA_SetDateInArray(dates, 2, 31, 12, 1999);
  const host::HostDate stored = host::ElementOf<host::HostDate>(dates, 2);
  EXPECT_EQ(stored, (host::HostDate{31, 12, 1999}));
  int16_t day = 0, month = 0, year = 0;
  PA_GetDateInArray(dates, 2, &day, &month, &year);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 1999);

  // A text written over an element replaces (and releases) the text it held.
  PA_Variable texts = host::TextArray(Host(), {"", "old"});
  const PA_Handle old = host::ElementOf<TextElement>(texts, 1).handle;
  PA_SetTextInArray(texts, 1, "d\xE9j\xE0", 4);
  EXPECT_FALSE(Handles().IsLive(old));
  EXPECT_EQ(host::TextElementOf(Host(), texts, 1), "déjà");
  // The length counts characters, 4 here, although the two accented letters make the UTF-8 form 6
  // bytes long.
  EXPECT_EQ(host::ElementOf<TextElement>(texts, 1).length, 4);
  char buffer[8] = {0};
  EXPECT_EQ(PA_GetTextInArray(texts, 1, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "d\xE9j\xE0");
  const std::size_t live = Handles().LiveCount();
  EXPECT_FALSE(PA_SetTextInArray(texts, 1, nullptr, 3));
  EXPECT_EQ(Handles().LiveCount(), live) << "no source: the element keeps its text";
  // The new text can't be allocated under this limit. The old one must therefore be given up only
  // once its replacement exists, or the element would end up empty or with a released handle.
  Handles().RefuseSizesAbove(3);
  EXPECT_FALSE(PA_SetTextInArray(texts, 1, "too long", 8));
  Handles().RefuseSizesAbove(-1);
  EXPECT_EQ(host::TextElementOf(Host(), texts, 1), "déjà") << "a text the host cannot make";
}

// A run reaches the elements first to last of its array's kind, in the host's layout, and nothing
// else: not the elements around it, not another kind, not a run the array cannot hold.
TEST_F(ArrayBridge, ARunReachesOnlyItsOwnElementsOfItsKind) {
  // Every element holds its own index, so a value read from the wrong place shows up as a wrong
  // number.
  PA_Variable integers = host::ArrayOf<int16_t>(Handles(), kindArrayInteger, {0, 1, 2, 3, 4});
  PA_Variable longints = host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 1, 2, 3, 4});
  PA_Variable reals = host::ArrayOf<double>(Handles(), kindArrayReal, {0, 1, 2, 3, 4});
  PA_Variable dates = host::ArrayOf<host::HostDate>(
      Handles(), kindArrayDate, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  PA_Variable texts = host::TextArray(Host(), {"", "a", "b", "c", "d"});
  PA_Variable unblocked = longints;
  unblocked.u.array.elements = nullptr;
  const struct {
    const char* label;
    const PA_Variable* array;
    int32_t first, last;
    bool reaches;
  } cases[] = {
      {"integers 2..3", &integers, 2, 3, true}, {"longints 2..3", &longints, 2, 3, true},
      {"reals 2..3", &reals, 2, 3, true},       {"dates 2..3", &dates, 2, 3, true},
      {"past the count", &longints, 2, 5, false}, {"below element 0", &longints, -1, 3, false},
      {"first after last", &longints, 3, 2, false}, {"a text array", &texts, 2, 3, false},
      {"no block", &unblocked, 2, 3, false},
  };
  for (const auto& c : cases) {
    const PA_Variable& a = *c.array;
    const std::string before = a.u.array.elements != nullptr ? Block(a) : std::string();
    const ElementRun run(a, c.first, c.last);
    // Elements 1 and 4 are valid in the array but lie just outside the run 2..3, so they catch a
    // run that checks only against the count.
    for (int32_t i = 1; i <= 4; ++i) {
      const bool inside = c.reaches && i >= 2 && i <= 3;
      int16_t day = -1, month = -1, year = -1;
      run.GetDate(i, &day, &month, &year);
      // Getters of the wrong kind give 0, so the sum is the value from the one that matches.
      // Element 2 of the longints gives 0 + 2 + 0 + 0 = 2, and element 3 of the dates gives 3 + 3
      // + 3 = 9.
      const double read = run.GetInteger(i) + run.GetLongint(i) + run.GetReal(i) + day + month + year;
      const double expected = a.kind == kindArrayDate ? 3 * i : i;
      EXPECT_EQ(read, inside ? expected : 0.0) << c.label << ", element " << i;
      // All four setters are tried on every array, after the reads. Only the one of the array's
      // kind may write, and only inside the run.
      run.SetInteger(i, -7);
      run.SetLongint(i, -7);
      run.SetReal(i, -7.5);
      run.SetDate(i, 31, 12, 1999);
    }
    if (!c.reaches && a.u.array.elements != nullptr) {
      EXPECT_EQ(Block(a), before) << c.label;
    }
  }
  for (int32_t i : {2, 3}) {
    EXPECT_EQ(host::ElementOf<int16_t>(integers, i), -7) << i;
    EXPECT_EQ(host::ElementOf<int32_t>(longints, i), -7) << i;
    EXPECT_EQ(host::ElementOf<double>(reals, i), -7.5) << i;
    EXPECT_EQ(host::ElementOf<host::HostDate>(dates, i), (host::HostDate{31, 12, 1999})) << i;
  }
  // Elements 1 and 4 were written to through the run and must still hold their old values. Element
  // 0 guards against an offset that forgets it.
  for (int32_t i : {0, 1, 4}) {
    EXPECT_EQ(host::ElementOf<int16_t>(integers, i), i) << i;
    EXPECT_EQ(host::ElementOf<int32_t>(longints, i), i) << i;
    EXPECT_EQ(host::ElementOf<double>(reals, i), i) << i;
    EXPECT_EQ(host::ElementOf<host::HostDate>(dates, i),
              (host::HostDate{static_cast<int16_t>(i), static_cast<int16_t>(i), static_cast<int16_t>(i)}))
        << i;
  }
}

TEST(BitTables, MasksSetAndClearOneBitEach) {
  for (int32_t j = 0; j < 8; ++j) {
    EXPECT_EQ(tabTrue[j], static_cast<uint8_t>(1u << j));
    // Together the two masks of a position cover the whole byte, so clearing bit j with tabFalse
    // keeps the other seven.
    EXPECT_EQ(static_cast<uint8_t>(tabTrue[j] | tabFalse[j]), 0xFF);
  }
  uint8_t block[3] = {0, 0, 0};
  // Bit 17 is bit 1 of byte 2, as 17 / 8 = 2 with remainder 1, giving 0x02. Bit 3 is set with the
  // value 2 to show that any nonzero value sets one bit, 0x08.
  SetBitInTable(block, 17, 1);
  SetBitInTable(block, 3, 2);
  EXPECT_EQ(block[2], 0x02);
  EXPECT_EQ(block[0], 0x08);
  EXPECT_EQ(GetBitInTable(block, 17), 1);
  EXPECT_EQ(GetBitInTable(block, 16), 0);
  SetBitInTable(block, 17, 0);
  EXPECT_EQ(block[2], 0);
}
