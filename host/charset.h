// The host keeps its strings in Mac Roman; the plug-in's "ANSI" side is Windows-1252. Both are
// single-byte sets, so a conversion keeps the byte count; a character the other set lacks becomes
// '?'.
#pragma once

#include <cstddef>
#include <string>

namespace host {

std::string MacRomanToAnsi(const std::string& bytes);
std::string AnsiToMacRoman(const std::string& bytes);
// The same conversions on `count` bytes where they lie, for the host's services that copy a text
// into its destination first: no string is made per text.
void MacRomanToAnsiInPlace(char* bytes, std::size_t count);
void AnsiToMacRomanInPlace(char* bytes, std::size_t count);
// For tests and tools, which write their values in UTF-8.
std::string Utf8ToMacRoman(const std::string& utf8);
std::string MacRomanToUtf8(const std::string& bytes);

}  // namespace host
