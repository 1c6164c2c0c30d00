/*
 * Converts text between the host's character set, the plug-in's ANSI set and UTF-8, and counts
 * characters that had to be replaced. For the host's own conversions the current mode decides the
 * path: in UTF-8 mode text is only checked and repaired, in classic mode it goes through Convert,
 * which drives iconv, or through a ByteTable when both sets are single-byte. Mode and count are
 * shared by the whole program, so a change of mode affects every later host conversion.
 * FirstUnsendable tries characters one by one without touching the count.
 */
#include "charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "utf8.h"

namespace host {
namespace {

Charsets gCharsets = Charsets::kClassic;
std::size_t gReplaced = 0;

// One conversion descriptor per direction, opened on first use and closed at exit.
class Descriptors {
 public:
  ~Descriptors() {
    for (auto& entry : open_) iconv_close(entry.second);
  }
  iconv_t Get(const char* to, const char* from) {
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    // A failed open throws before anything is stored, so a later call for the same pair tries
    // again.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    open_.emplace(key, cd);
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

iconv_t Descriptor(const char* to, const char* from) {
  static Descriptors descriptors;
  return descriptors.Get(to, from);
}

std::string Convert(const std::string& input, const char* to, const char* from,
                    std::size_t* replaced = nullptr) {
  // Bytes 80 to BF continue a character in UTF-8 but can be characters of their own in Mac Roman
  // and Windows-1252, so the skipping below must be held to UTF-8 sources.
  const bool utf8Source = std::string(from) == "UTF-8";
  iconv_t cd = Descriptor(to, from);
  // The descriptor is shared by the calls for this pair; this puts it back in its initial state,
  // whatever the last conversion left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(input.size() * 4 + 4);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char chunk[256];
  while (inLeft > 0) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    // Output made before an error is kept, so this comes ahead of the error check.
    out.append(chunk, sizeof chunk - dstLeft);
    if (rc == static_cast<size_t>(-1)) {
      // The chunk is full but nothing is wrong: in and inLeft already stand at the rest of the
      // input, and the next pass starts on an empty chunk.
      if (errno == E2BIG) continue;
      // A character the target set lacks (or an invalid input sequence): one '?' for it.
      out.push_back('?');
      if (replaced != nullptr) ++*replaced;
      // Stepping past the first byte keeps the loop moving. For the UTF-8 bytes E4 B8 AD, a
      // Chinese character that Mac Roman lacks, this passes E4 and the loop below passes B8 and
      // AD, so one '?' replaces all three.
      ++in;
      --inLeft;
      if (errno == EILSEQ) {
        // Skip the rest of a multi-byte UTF-8 sequence; single-byte sources have none.
        while (utf8Source && inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
          ++in;
          --inLeft;
        }
      } else {
        break;  // EINVAL: an incomplete sequence at the end
      }
    }
  }
  return out;
}

// Between two single-byte sets every byte converts on its own: a table of the 256 answers that
// iconv gives, built once, does the work of an iconv call per text.
class ByteTable {
 public:
  ByteTable(const char* to, const char* from) {
    for (int byte = 0; byte < 256; ++byte) {
      // A counter of its own keeps the building of the table out of gReplaced.
      std::size_t failed = 0;
      const std::string converted = Convert(std::string(1, static_cast<char>(byte)), to, from, &failed);
      lost_[byte] = failed != 0 || converted.size() != 1;
      table_[byte] = lost_[byte] ? '?' : converted[0];
      // One changed ASCII byte is enough to switch off the skipping in ApplyInPlace, which leaves
      // the bytes it passes over unconverted.
      if (byte < 0x80 && (lost_[byte] || table_[byte] != static_cast<char>(byte))) asciiKept_ = false;
    }
  }
  std::string Apply(const std::string& bytes, std::size_t* replaced = nullptr) const {
    std::string out = bytes;
    ApplyInPlace(out.data(), out.size(), replaced);
    return out;
  }
  void ApplyInPlace(char* bytes, std::size_t count, std::size_t* replaced = nullptr) const {
    std::size_t lost = 0;
    std::size_t i = 0;
    // Where the table keeps ASCII as it is, a run of it is passed over eight bytes at a time.
    for (uint64_t word = 0; asciiKept_ && i + 8 <= count; i += 8) {
      std::memcpy(&word, bytes + i, sizeof word);
      // The mask picks the top bit of each byte in the word. In 20 bytes with a single non-ASCII
      // one at offset 10, the loop stops at i = 8 and the table handles bytes 8 to 19.
      if ((word & 0x8080808080808080u) != 0) break;
    }
    for (; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      lost += lost_[byte];
      bytes[i] = table_[byte];
    }
    if (replaced != nullptr) *replaced += lost;
  }
  bool Lost(unsigned char byte) const { return lost_[byte]; }

 private:
  char table_[256];
  bool lost_[256];
  bool asciiKept_ = true;
};

bool IsAscii(const std::string& bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

const ByteTable& MacRomanToAnsiTable() {
  static const ByteTable table("CP1252", "MACINTOSH");
  return table;
}
const ByteTable& AnsiToMacRomanTable() {
  static const ByteTable table("MACINTOSH", "CP1252");
  return table;
}

bool Utf8() { return gCharsets == Charsets::kUtf8; }

std::string Hex(const char* bytes, std::size_t count) {
  std::string out;
  // Holds a space, two digits and the closing zero, exactly four bytes.
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes[i]));
    out += digits;
  }
  return out;
}

// Why the host cannot send one character in the current sets; empty when it can.
std::string WhyUnsendable(const char* utf8, const Utf8Sequence& sequence) {
  if (sequence.kind != Utf8Sequence::kWhole) return "these bytes are not UTF-8";
  if (Utf8() || sequence.codePoint < 0x80) return "";
  std::size_t failed = 0;
  // Follows the way a text takes in classic mode, UTF-8 to Mac Roman to Windows-1252. The Greek
  // small pi passes the first step as one byte and fails the second; a Chinese character fails the
  // first.
  const std::string macRoman = Convert(std::string(utf8, sequence.length), "MACINTOSH", "UTF-8", &failed);
  if (failed != 0 || macRoman.size() != 1) return "the host's Mac Roman has no room for it";
  if (MacRomanToAnsiTable().Lost(static_cast<unsigned char>(macRoman[0])))
    return "Windows-1252, the plug-in's ANSI set, has no counterpart of it";
  return "";
}

}  // namespace

Charsets HostCharsets() { return gCharsets; }
void UseHostCharsets(Charsets sets) { gCharsets = sets; }
const char* CharsetsName(Charsets sets) { return sets == Charsets::kUtf8 ? "utf-8" : "classic"; }

std::size_t ReplacedCharacters() { return gReplaced; }
std::size_t TakeReplacedCharacters() {
  const std::size_t count = gReplaced;
  gReplaced = 0;
  return count;
}

void CountReplacedCharacters(std::size_t count) { gReplaced += count; }

std::string Utf8ToHost(const std::string& utf8) {
  if (Utf8()) return CleanUtf8(utf8.data(), utf8.size(), &gReplaced);
  return IsAscii(utf8) ? utf8 : Convert(utf8, "MACINTOSH", "UTF-8", &gReplaced);
}

std::string HostToUtf8(const std::string& bytes) {
  if (Utf8()) return CleanUtf8(bytes.data(), bytes.size(), &gReplaced);
  // Classic replacements on this path are not counted, as MacRomanToUtf8 hands Convert no counter.
  return MacRomanToUtf8(bytes);
}

void CutHostBytes(std::string& bytes, std::size_t limit) {
  if (Utf8())
    CutUtf8(bytes, limit);
  else if (bytes.size() > limit)
    bytes.resize(limit);
}

std::string WholeHostCharacters(const std::string& bytes) {
  // The prefix check lets well-formed text through without rebuilding it.
  if (!Utf8() || ValidUtf8Prefix(bytes.data(), bytes.size()) == bytes.size()) return bytes;
  return CleanUtf8(bytes.data(), bytes.size(), &gReplaced);
}

std::string HostToAnsi(const std::string& bytes) {
  if (Utf8()) return WholeHostCharacters(bytes);
  return MacRomanToAnsiTable().Apply(bytes, &gReplaced);
}

std::string AnsiToHost(const std::string& bytes) {
  if (Utf8()) return WholeHostCharacters(bytes);
  return AnsiToMacRomanTable().Apply(bytes, &gReplaced);
}

std::optional<Unsendable> FirstUnsendable(const std::string& utf8) {
  Unsendable at;
  at.line = 1;
  std::size_t lineStart = 0;  // in characters
  for (std::size_t offset = 0; offset < utf8.size();) {
    const Utf8Sequence sequence = NextUtf8Sequence(utf8.data() + offset, utf8.size() - offset);
    ++at.character;
    const std::string why = WhyUnsendable(utf8.data() + offset, sequence);
    if (!why.empty()) {
      at.column = at.character - lineStart;
      at.why = why;
      if (sequence.kind == Utf8Sequence::kWhole) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(sequence.codePoint));
        at.shown = "'" + utf8.substr(offset, sequence.length) + "' (" + code + ")";
      } else {
        at.shown = "the bytes " + Hex(utf8.data() + offset, sequence.length);
      }
      return at;
    }
    if (utf8[offset] == '\n') {
      ++at.line;
      lineStart = at.character;
    }
    // The loop relies on a sequence length of at least 1, for malformed bytes too.
    offset += sequence.length;
  }
  return std::nullopt;
}

// The copying forms leave gReplaced as it is; the in-place forms below add to it.
std::string MacRomanToAnsi(const std::string& bytes) { return MacRomanToAnsiTable().Apply(bytes); }
std::string AnsiToMacRoman(const std::string& bytes) { return AnsiToMacRomanTable().Apply(bytes); }
void MacRomanToAnsiInPlace(char* bytes, std::size_t count) {
  MacRomanToAnsiTable().ApplyInPlace(bytes, count, &gReplaced);
}
void AnsiToMacRomanInPlace(char* bytes, std::size_t count) {
  AnsiToMacRomanTable().ApplyInPlace(bytes, count, &gReplaced);
}
// UTF-8 and Mac Roman agree on ASCII: a text of ASCII alone needs no iconv call.
std::string Utf8ToMacRoman(const std::string& utf8) {
  return IsAscii(utf8) ? utf8 : Convert(utf8, "MACINTOSH", "UTF-8");
}
std::string MacRomanToUtf8(const std::string& bytes) {
  return IsAscii(bytes) ? bytes : Convert(bytes, "UTF-8", "MACINTOSH");
}

}  // namespace host
