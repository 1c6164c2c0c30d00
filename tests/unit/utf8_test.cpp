// The host's UTF-8 rules: what is a whole character, what one replacement stands for, and where
// a byte limit cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset.h"
#include "utf8.h"

namespace {

// Checks the byte-level text functions against hand-written tables, then the conversions between
// the host's character sets. A cleaning case gives the input, the expected output and the number
// of replacements, so a dropped end (shorter output, count 0) can be told from replaced bytes. The
// chosen character sets and the count of replaced characters outlast a call: a test selects the
// sets it needs first, and the one that switches to UTF-8 goes back to the classic sets at its
// end.
struct CleanCase {
  const char* what;
  std::string bytes;
  std::string clean;
  std::size_t replaced;
};

TEST(Utf8, BytesThatFormNoCharacterBecomeOneReplacementEachAndACutOffEndIsDropped) {
  const std::string r = host::kReplacementCharacter;
  // E2 82 is a valid start of a character, so the pair counts once when x interrupts it; E0 80
  // cannot start one, so its bytes count singly. Literals such as "a\x80" "b" are split because
  // the hex escape would take the b as another digit.
  const std::vector<CleanCase> cases = {
      {"ASCII and every length of character", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
      {"a lone Windows-1252 byte", "caf\xE9!", "caf" + r + "!", 1},
      {"a continuation byte alone", "a\x80" "b", "a" + r + "b", 1},
      {"an overlong form", "\xC0\xAF", r + r, 2},
      {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r, 3},
      {"a surrogate", "\xED\xA0\x80", r + r + r, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r, 4},
      {"a character cut short inside the text", "\xE2\x82" "x", r + "x", 1},
      {"a character cut off at the end", "ab\xF0\x9F\x98", "ab", 0},
      {"a lead byte alone at the end", "ab\xC3", "ab", 0},
  };
  for (const CleanCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t replaced = 0;
    EXPECT_EQ(host::CleanUtf8(c.bytes.data(), c.bytes.size(), &replaced), c.clean);
    EXPECT_EQ(replaced, c.replaced);
    // The valid prefix reaches the end exactly when cleaning changes nothing. A cut-off end has no
    // replacement, yet it is not valid either.
    EXPECT_EQ(host::ValidUtf8Prefix(c.bytes.data(), c.bytes.size()) == c.bytes.size(),
              c.clean == c.bytes);
  }
}

TEST(Utf8, ACutEndsAtTheLastWholeCharacter) {
  const std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀: 1, 2, 3, 4 bytes
  // The characters end at bytes 1, 3, 6 and 10, so a limit of 5 falls inside the third and keeps 3
  // bytes. A limit past the end keeps the whole text.
  const std::vector<std::pair<std::size_t, std::size_t>> limitToKept = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {9, 6}, {10, 10}, {99, 10}};
  for (const auto& [limit, kept] : limitToKept) {
    std::string cut = text;
    host::CutUtf8(cut, limit);
    EXPECT_EQ(cut, text.substr(0, kept)) << "limit " << limit;
  }
}

TEST(Utf8, TheHostsSetsDecideWhatATextOfTheToolCanSend) {
  host::UseHostCharsets(host::Charsets::kClassic);
  EXPECT_FALSE(host::FirstUnsendable("é € œ fine"));
  const auto omega = host::FirstUnsendable("ok\nsay \xCE\xA9");
  ASSERT_TRUE(omega);
  EXPECT_EQ(omega->shown, "'\xCE\xA9' (U+03A9)");
  EXPECT_EQ(omega->character, 8u);
  EXPECT_EQ(omega->line, 2u);
  EXPECT_EQ(omega->column, 5u);
  host::UseHostCharsets(host::Charsets::kUtf8);
  EXPECT_FALSE(host::FirstUnsendable("say \xCE\xA9 \xF0\x9F\x98\x80"));
  const auto latin1 = host::FirstUnsendable("caf\xE9");
  ASSERT_TRUE(latin1);
  EXPECT_EQ(latin1->shown, "the bytes E9");
  EXPECT_EQ(latin1->column, 4u);
  host::UseHostCharsets(host::Charsets::kClassic);
}

TEST(Utf8, TheClassicSetsCountWhatTheyReplace) {
  host::UseHostCharsets(host::Charsets::kClassic);
  // Taking the count also resets it, so replacements left by earlier tests do not enter the total
  // below.
  host::TakeReplacedCharacters();
  // Windows-1252's Š and ¦ have no Mac Roman counterpart; Mac Roman's Ω none in Windows-1252.
  EXPECT_EQ(host::AnsiToHost("a\x8A\xA6" "b"), "a??b");
  EXPECT_EQ(host::HostToAnsi("\xBD"), "?");
  EXPECT_EQ(host::AnsiToHost("caf\xE9"), "caf\x8E");
  // Two replacements come from the first conversion, one from the second and none from "café".
  EXPECT_EQ(host::TakeReplacedCharacters(), 3u);
  EXPECT_EQ(host::ReplacedCharacters(), 0u);
}

}  // namespace
