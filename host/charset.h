// The host keeps its strings in Mac Roman; the plug-in's "ANSI" side is Windows-1252. Both are
// single-byte sets, so a conversion keeps the byte count; a character the other set lacks becomes
// '?'.
#pragma once

#include <string>

namespace host {

std::string MacRomanToAnsi(const std::string& bytes);
std::string AnsiToMacRoman(const std::string& bytes);
// For tests and tools, which write their values in UTF-8.
std::string Utf8ToMacRoman(const std::string& utf8);
std::string MacRomanToUtf8(const std::string& bytes);

}  // namespace host
