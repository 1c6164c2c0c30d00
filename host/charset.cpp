#include "charset.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <stdexcept>
#include <utility>

namespace host {
namespace {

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

std::string Convert(const std::string& input, const char* to, const char* from) {
  const bool utf8Source = std::string(from) == "UTF-8";
  iconv_t cd = Descriptor(to, from);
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
    out.append(chunk, sizeof chunk - dstLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // A character the target set lacks (or an invalid input sequence): one '?' for it.
      out.push_back('?');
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
      const std::string converted = Convert(std::string(1, static_cast<char>(byte)), to, from);
      table_[byte] = converted.size() == 1 ? converted[0] : '?';
    }
  }
  std::string Apply(const std::string& bytes) const {
    std::string out = bytes;
    ApplyInPlace(out.data(), out.size());
    return out;
  }
  void ApplyInPlace(char* bytes, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = table_[static_cast<unsigned char>(bytes[i])];
  }

 private:
  char table_[256];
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

}  // namespace

std::string MacRomanToAnsi(const std::string& bytes) { return MacRomanToAnsiTable().Apply(bytes); }
std::string AnsiToMacRoman(const std::string& bytes) { return AnsiToMacRomanTable().Apply(bytes); }
void MacRomanToAnsiInPlace(char* bytes, std::size_t count) {
  MacRomanToAnsiTable().ApplyInPlace(bytes, count);
}
void AnsiToMacRomanInPlace(char* bytes, std::size_t count) {
  AnsiToMacRomanTable().ApplyInPlace(bytes, count);
}
// UTF-8 and Mac Roman agree on ASCII: a text of ASCII alone needs no iconv call.
std::string Utf8ToMacRoman(const std::string& utf8) {
  return IsAscii(utf8) ? utf8 : Convert(utf8, "MACINTOSH", "UTF-8");
}
std::string MacRomanToUtf8(const std::string& bytes) {
  return IsAscii(bytes) ? bytes : Convert(bytes, "UTF-8", "MACINTOSH");
}

}  // namespace host
