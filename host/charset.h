// The host's character sets, chosen when it starts. Classic: the host keeps its strings in Mac
// Roman and the plug-in's "ANSI" side is Windows-1252, both single-byte sets, so a conversion
// keeps the byte count and a character the other set lacks becomes '?'. UTF-8: the host's strings
// and the ANSI side are both UTF-8; byte limits stay, so a cut ends at a whole character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

enum class Charsets { kClassic, kUtf8 };

// The sets of the host that runs now (an EmulatedHost sets them for its life); classic when none.
Charsets HostCharsets();
void UseHostCharsets(Charsets sets);
const char* CharsetsName(Charsets sets);  // "classic", "utf-8"

// Characters the host replaced on their way ('?' for one the other set lacks, U+FFFD for bytes
// that are no UTF-8), counted since the last take.
std::size_t ReplacedCharacters();
std::size_t TakeReplacedCharacters();
void CountReplacedCharacters(std::size_t count);

// Between the host's set and UTF-8, for tests and tools: what they write and what they read.
std::string Utf8ToHost(const std::string& utf8);
std::string HostToUtf8(const std::string& bytes);
// Host bytes cut to at most `limit` bytes; in UTF-8 at the end of a whole character.
void CutHostBytes(std::string& bytes, std::size_t limit);
// Host bytes as the host keeps what it is handed: in UTF-8 well-formed (a character cut off at the
// end is dropped, other bytes that are no UTF-8 become U+FFFD); unchanged in classic.
std::string WholeHostCharacters(const std::string& bytes);

// Between the host's set and the ANSI set, for the host's text service.
std::string HostToAnsi(const std::string& bytes);
std::string AnsiToHost(const std::string& bytes);

// The first character of a UTF-8 text that the host cannot send unchanged to the ANSI side, for
// tools that refuse such a text rather than send a replacement.
struct Unsendable {
  std::size_t character = 0;  // from 1
  std::size_t line = 0;       // from 1
  std::size_t column = 0;     // from 1, in characters
  std::string shown;          // the character, or its bytes in hex when they are no UTF-8
  std::string why;
};
std::optional<Unsendable> FirstUnsendable(const std::string& utf8);

// The classic sets' own conversions, whatever the host's sets.
std::string MacRomanToAnsi(const std::string& bytes);
std::string AnsiToMacRoman(const std::string& bytes);
// The same conversions on `count` bytes where they lie, for the host's services that copy a text
// into its destination first: no string is made per text. What they replace is counted.
void MacRomanToAnsiInPlace(char* bytes, std::size_t count);
void AnsiToMacRomanInPlace(char* bytes, std::size_t count);
// For tests and tools, which write their values in UTF-8.
std::string Utf8ToMacRoman(const std::string& utf8);
std::string MacRomanToUtf8(const std::string& bytes);

}  // namespace host
