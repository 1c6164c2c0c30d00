/*
 * Decodes UTF-8 one sequence at a time and builds checking and repair on that step.
 * NextUtf8Sequence classifies the bytes at a position; ValidUtf8Prefix advances with it to the
 * first sequence that is not whole. CleanUtf8 copies that prefix unchanged, then goes on sequence
 * by sequence, replacing what is ill-formed. CutUtf8 decodes nothing: it relies on well-formed
 * input and only steps back over continuation bytes.
 */
#include "utf8.h"

#include <cstring>

namespace host {

// `count` must be at least 1, because the lead byte is read before `count` is looked at.
Utf8Sequence NextUtf8Sequence(const char* bytes, std::size_t count) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char lead = s[0];
  if (lead < 0x80) return {Utf8Sequence::kWhole, 1, lead};
  std::size_t need = 0;
  uint32_t codePoint = 0;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    codePoint = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Sequence::kIllFormed, 1, 0};
  }
  std::size_t got = 1;
  // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
  for (; got < need && got < count; ++got) {
    const unsigned char next = s[got];
    const bool fits = got == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    // The byte that does not fit is left out of the length, so the caller resumes at it: in E2 41
    // one byte is ill-formed and the 'A' survives.
    if (!fits) return {Utf8Sequence::kIllFormed, got, 0};
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (got < need) return {Utf8Sequence::kIncomplete, got, 0};
  return {Utf8Sequence::kWhole, need, codePoint};
}

std::size_t ValidUtf8Prefix(const char* bytes, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    // Runs of ASCII, the usual text, eight bytes at a time.
    uint64_t word;
    while (at + 8 <= count && (std::memcpy(&word, bytes + at, 8), (word & 0x8080808080808080ull) == 0))
      at += 8;
    if (at >= count) break;
    const Utf8Sequence sequence = NextUtf8Sequence(bytes + at, count - at);
    if (sequence.kind != Utf8Sequence::kWhole) break;
    at += sequence.length;
  }
  return at < count ? at : count;
}

std::string CleanUtf8(const char* bytes, std::size_t count, std::size_t* replaced) {
  std::size_t at = ValidUtf8Prefix(bytes, count);
  std::string out(bytes, at);
  while (at < count) {
    const Utf8Sequence sequence = NextUtf8Sequence(bytes + at, count - at);
    if (sequence.kind == Utf8Sequence::kIncomplete) break;
    if (sequence.kind == Utf8Sequence::kWhole) {
      out.append(bytes + at, sequence.length);
    } else {
      out += kReplacementCharacter;
      // Adds to the caller's count without resetting it, so the caller sets the starting value.
      if (replaced != nullptr) ++*replaced;
    }
    at += sequence.length;
  }
  return out;
}

void CutUtf8(std::string& bytes, std::size_t limit) {
  if (bytes.size() <= limit) return;
  // Back over the continuation bytes of the character the limit falls in.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  bytes.resize(end);
}

}  // namespace host
