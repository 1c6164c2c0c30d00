// UTF-8 as the host's own set and as the ANSI set: what is a whole character, where a byte limit
// may cut, and what becomes of bytes that form no character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// U+FFFD, which stands for bytes that form no character.
inline constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// What the bytes at a position begin.
struct Utf8Sequence {
  enum Kind { kWhole, kIllFormed, kIncomplete } kind;
  // kWhole: the character's bytes; kIllFormed: the bytes that one replacement stands for (at
  // least 1); kIncomplete: the bytes up to the end, a character's start that the end cut off.
  std::size_t length;
  uint32_t codePoint;  // kWhole only
};
Utf8Sequence NextUtf8Sequence(const char* bytes, std::size_t count);

// The length of the longest prefix that is well-formed UTF-8.
std::size_t ValidUtf8Prefix(const char* bytes, std::size_t count);

// The bytes as well-formed UTF-8: a character cut off at the end is dropped (a cut, which the one
// who cut reports), any other ill-formed sequence becomes U+FFFD and is counted in `*replaced`.
std::string CleanUtf8(const char* bytes, std::size_t count, std::size_t* replaced);

// Cuts well-formed UTF-8 to at most `limit` bytes at the end of a whole character.
void CutUtf8(std::string& bytes, std::size_t limit);

}  // namespace host
