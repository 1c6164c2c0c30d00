// Values found by name, a name being a host's bytes (at most 255, as its strings hold): a flat
// table with open addressing, so that a look-up hashes a few bytes and compares one name, and
// makes no string. A name's length and first seven bytes make one word, hashed and compared at
// once: most names end there. Linear probing with backward-shift removal: no tombstones to skip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace host {

template <typename Value>
class NameTable {
 public:
  // A name as a host string holds it (its length byte, then its bytes) in a 256-byte area, as in
  // a host call's block: its head is read in one move.
  struct Key {
    const char* bytes;
    std::size_t length;
    uint64_t head;
  };
  static Key OfHostString(const uint8_t* area256) {
    uint64_t word = 0;
    std::memcpy(&word, area256, sizeof word);
    return {reinterpret_cast<const char*>(area256 + 1), area256[0], Masked(word, area256[0] + 1u)};
  }
  static Key Of(const char* bytes, std::size_t length) {
    unsigned char head[8] = {static_cast<unsigned char>(length)};
    std::memcpy(head + 1, bytes, length < 7 ? length : 7);
    uint64_t word = 0;
    std::memcpy(&word, head, sizeof word);
    return {bytes, length, word};
  }

  Value* Find(const Key& key) {
    if (count_ == 0) return nullptr;
    Entry& entry = slots_[Probe(key, Hash(key))];
    return entry.used ? &entry.value : nullptr;
  }
  const Value* Find(const Key& key) const { return const_cast<NameTable*>(this)->Find(key); }
  Value* Find(const char* bytes, std::size_t length) { return Find(Of(bytes, length)); }
  const Value* Find(const char* bytes, std::size_t length) const {
    return const_cast<NameTable*>(this)->Find(bytes, length);
  }
  Value* Find(const std::string& name) { return Find(name.data(), name.size()); }
  const Value* Find(const std::string& name) const { return Find(name.data(), name.size()); }

  // The value of `name`, a default one made first when the name is new.
  Value& Insert(const Key& key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = Hash(key);
    Entry& entry = slots_[Probe(key, hash)];
    if (!entry.used) {
      entry.used = true;
      entry.hash = hash;
      entry.head = key.head;
      entry.name.assign(key.bytes, key.length);
      entry.value = Value();
      ++count_;
    }
    return entry.value;
  }
  Value& Insert(const char* bytes, std::size_t length) { return Insert(Of(bytes, length)); }
  Value& Insert(const std::string& name) { return Insert(name.data(), name.size()); }

  bool Erase(const std::string& name) {
    if (count_ == 0) return false;
    const Key key = Of(name.data(), name.size());
    std::size_t hole = Probe(key, Hash(key));
    if (!slots_[hole].used) return false;
    // Each later entry of the run moves into the hole unless its home lies between them.
    const std::size_t mask = mask_;
    for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
      const std::size_t home = slots_[next].hash & mask;
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        std::swap(slots_[hole], slots_[next]);
        hole = next;
      }
    }
    slots_[hole].used = false;
    slots_[hole].name.clear();
    slots_[hole].value = Value();
    --count_;
    return true;
  }

  // visit(const std::string& name, Value& value) for every entry, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (Entry& entry : slots_)
      if (entry.used) visit(static_cast<const std::string&>(entry.name), entry.value);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : slots_)
      if (entry.used) visit(entry.name, entry.value);
  }

  void Clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }
  std::size_t Size() const { return count_; }

 private:
  struct Entry {
    bool used = false;
    uint32_t hash = 0;
    uint64_t head = 0;
    std::string name;
    Value value{};
  };

  // The first `count` bytes of a word read from memory (at most 8), the others zero.
  static uint64_t Masked(uint64_t word, std::size_t count) {
    if (count >= 8) return word;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return word & ~(~uint64_t{0} >> (8 * count));
#else
    return word & ((uint64_t{1} << (8 * count)) - 1);
#endif
  }
  // The head multiplied into the high bits; the bytes past it, if any, by FNV-1a.
  static uint32_t Hash(const Key& key) {
    auto hash = static_cast<uint32_t>((key.head * 0x9E3779B97F4A7C15u) >> 32);
    for (std::size_t i = 7; i < key.length; ++i)
      hash = (hash ^ static_cast<unsigned char>(key.bytes[i])) * 16777619u;
    return hash;
  }
  static bool Same(const Entry& entry, const Key& key) {
    // The head holds the length's low byte: a longer name's is checked whole.
    return entry.head == key.head &&
           (key.length <= 7 || (entry.name.size() == key.length &&
                                std::memcmp(entry.name.data() + 7, key.bytes + 7, key.length - 7) == 0));
  }
  // The slot holding the name, or the empty one where it would go.
  std::size_t Probe(const Key& key, uint32_t hash) const {
    std::size_t at = hash & mask_;
    while (slots_[at].used && !(slots_[at].hash == hash && Same(slots_[at], key))) at = (at + 1) & mask_;
    return at;
  }
  void Grow() {
    std::vector<Entry> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (Entry& entry : old) {
      if (!entry.used) continue;
      std::size_t at = entry.hash & mask_;
      while (slots_[at].used) at = (at + 1) & mask_;
      slots_[at] = std::move(entry);
    }
  }

  std::vector<Entry> slots_;
  std::size_t mask_ = 0;  // the slots' count less one, a power of two less one
  std::size_t count_ = 0;
};

}  // namespace host
