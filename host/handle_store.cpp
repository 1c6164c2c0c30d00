#include "handle_store.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace host {
namespace {

// The host does not clear the blocks it makes or the bytes it adds to one: they hold this pattern,
// which a reader that relies on zeros would notice.
constexpr unsigned char kUncleared = 0xA5;
// What a block that moved leaves at its old address.
constexpr unsigned char kLeftBehind = 0xDB;

// Blocks from this size on are mapped on their own.
constexpr std::size_t kMappedFrom = 128 * 1024;

std::size_t PageRounded(std::size_t size) {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

// The mapped bytes past a block's end: poisoned, so that AddressSanitizer sees a read or write
// just past the end as it does for a block from malloc.
void HideTail(char* block, std::size_t size, std::size_t mapped) {
  ASAN_POISON_MEMORY_REGION(block + size, mapped - size);
}
void ShowAll(char* block, std::size_t mapped) {
  ASAN_UNPOISON_MEMORY_REGION(block, mapped);
}

// A new block of `size` uncleared bytes and the bytes mapped for it (0: from malloc); null when
// there is no memory. Exactly `size` bytes, so that the sanitizers see a read or write just past a
// block's end; a zero-sized block still gets an address of its own, as the host's do.
char* Allocate(std::size_t size, std::size_t& mapped) {
  mapped = 0;
  char* block = nullptr;
  if (size < kMappedFrom) {
    block = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  } else {
    void* pages = mmap(nullptr, PageRounded(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    block = static_cast<char*>(pages);
    mapped = PageRounded(size);
    HideTail(block, size, mapped);
  }
  if (block != nullptr) std::memset(block, kUncleared, size);
  return block;
}

void Release(char* block, std::size_t mapped) {
  if (mapped == 0) {
    std::free(block);
    return;
  }
  ShowAll(block, mapped);
  munmap(block, mapped);
}

// Moves a mapped block's pages to a new address, the mapping resized to hold `size` bytes: its
// old address is left unmapped. Null when the kernel refuses, the block then unchanged.
char* Remap(char* block, std::size_t oldSize, std::size_t& mapped, std::size_t size) {
  const std::size_t wanted = PageRounded(size);
  // A free range of the new size is reserved first, so that the block cannot stay where it is.
  void* target = mmap(nullptr, wanted, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (target == MAP_FAILED) return nullptr;
  ShowAll(block, mapped);
  void* moved = mremap(block, mapped, wanted, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    munmap(target, wanted);
    HideTail(block, oldSize, mapped);
    return nullptr;
  }
  mapped = wanted;
  auto* bytes = static_cast<char*>(moved);
  if (size > oldSize) std::memset(bytes + oldSize, kUncleared, size - oldSize);
  HideTail(bytes, size, mapped);
  return bytes;
}

// Resizes a block in place or where the allocator or kernel finds room, without forcing a move:
// a large block's mapping grows to twice its size when it must grow. Null when there is no memory,
// the block then unchanged.
char* Regrow(char* block, std::size_t oldSize, std::size_t& mapped, std::size_t size) {
  char* bytes = block;
  if (mapped == 0) {
    bytes = static_cast<char*>(std::realloc(block, size == 0 ? 1 : size));
    if (bytes == nullptr) return nullptr;
  } else if (PageRounded(size) > mapped) {
    const std::size_t wanted = PageRounded(size > 2 * mapped ? size : 2 * mapped);
    ShowAll(block, mapped);
    void* moved = mremap(block, mapped, wanted, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
      HideTail(block, oldSize, mapped);
      return nullptr;
    }
    bytes = static_cast<char*>(moved);
    mapped = wanted;
    // Fewer page faults for a block this large and growing.
    madvise(bytes, mapped, MADV_HUGEPAGE);
  } else {
    ShowAll(block, mapped);
  }
  if (size > oldSize) std::memset(bytes + oldSize, kUncleared, size - oldSize);
  if (mapped != 0) HideTail(bytes, size, mapped);
  return bytes;
}

}  // namespace

// How many released records wait before one is used again, the records made usable first, and
// the most a host holds at once (the range reserved for them: 2 GiB of addresses, no memory).
constexpr std::size_t kQuarantine = 4096;
constexpr std::size_t kFirstRecords = 4096;
constexpr std::size_t kMaxRecords = std::size_t{1} << 26;

HandleStore::~HandleStore() {
  ForEachLive([](Record& record) { Release(record.block, record.mapped); });
  if (records_ != nullptr) munmap(records_, kMaxRecords * sizeof(Record));
}

template <typename Visit>
void HandleStore::ForEachLive(Visit visit) const {
  for (std::size_t i = 0; i < used_; ++i)
    if (records_[i].live) visit(records_[i]);
}

HandleStore::Record* HandleStore::Find(PA_Handle handle) {
  Record* record = RecordOf(handle);
  if (record == nullptr && handle != nullptr) ++staleUses_;
  return record;
}

HandleStore::Record* HandleStore::FreeRecord() {
  if (released_.size() > kQuarantine) {
    Record* record = released_.front();
    released_.pop_front();
    return record;
  }
  if (used_ == committed_) {
    if (records_ == nullptr) {
      void* range = mmap(nullptr, kMaxRecords * sizeof(Record), PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (range == MAP_FAILED) return nullptr;
      records_ = static_cast<Record*>(range);
    }
    const std::size_t wanted = committed_ == 0 ? kFirstRecords : committed_ * 2;
    if (wanted > kMaxRecords) return nullptr;
    // Fresh pages are zeros: each record then holds its defaults (no block, not live).
    if (mprotect(records_ + committed_, (wanted - committed_) * sizeof(Record), PROT_READ | PROT_WRITE) != 0)
      return nullptr;
    for (std::size_t i = committed_; i < wanted; ++i) new (records_ + i) Record();
    committed_ = wanted;
  }
  return &records_[used_++];
}

PA_Handle HandleStore::New(int32_t size) {
  if (!Allowed(size)) return nullptr;
  std::size_t mapped = 0;
  char* block = Allocate(static_cast<std::size_t>(size), mapped);
  if (block == nullptr) return nullptr;
  Record* record = FreeRecord();
  if (record == nullptr) {
    Release(block, mapped);
    return nullptr;
  }
  *record = Record{block, mapped, static_cast<std::size_t>(size), 0, true};
  ++live_;
  return &record->block;
}

PA_Handle HandleStore::NewFrom(const std::string& bytes) {
  PA_Handle handle = New(static_cast<int32_t>(bytes.size()));
  if (handle != nullptr && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

bool HandleStore::Dispose(PA_Handle handle) {
  Record* record = Find(handle);
  if (record == nullptr) return false;
  Release(record->block, record->mapped);
  *record = Record{};
  released_.push_back(record);
  --live_;
  return true;
}

bool HandleStore::SetSize(PA_Handle handle, int32_t size) {
  Record* record = Find(handle);
  if (record == nullptr || !Allowed(size) || refuseResizes_) return false;
  Record& info = *record;
  const auto newSize = static_cast<std::size_t>(size);
  if (info.locks > 0) {
    // A locked block cannot move: it may only shrink in place.
    if (newSize > info.size) return false;
    if (info.mapped != 0) HideTail(info.block, newSize, info.mapped);
    info.size = newSize;
    return true;
  }
  // Staying in its kind of memory: malloc below kMappedFrom, a mapping of its own from there.
  if (!moveOnResize_ && (info.mapped != 0) == (newSize >= kMappedFrom)) {
    char* grown = Regrow(info.block, info.size, info.mapped, newSize);
    if (grown == nullptr) return false;
    info.block = grown;
    info.size = newSize;
    return true;
  }
  if (info.mapped != 0 && newSize >= kMappedFrom) {
    char* moved = Remap(info.block, info.size, info.mapped, newSize);
    if (moved == nullptr) return false;
    info.block = moved;
    info.size = newSize;
    return true;
  }
  std::size_t mapped = 0;
  char* moved = Allocate(newSize, mapped);
  if (moved == nullptr) return false;
  std::memcpy(moved, info.block, newSize < info.size ? newSize : info.size);
  Release(info.block, info.mapped);
  info.block = moved;
  info.size = newSize;
  info.mapped = mapped;
  return true;
}

bool HandleStore::MoveUnlocked() {
  bool movedAll = true;
  ForEachLive([&](const Record& constRecord) {
    auto& record = const_cast<Record&>(constRecord);
    if (record.locks > 0) return;
    if (record.mapped != 0) {
      char* moved = Remap(record.block, record.size, record.mapped, record.size);
      if (moved == nullptr) movedAll = false; else record.block = moved;
      return;
    }
    std::size_t mapped = 0;
    char* moved = Allocate(record.size, mapped);
    if (moved == nullptr) {
      movedAll = false;
      return;
    }
    std::memcpy(moved, record.block, record.size);
    // What is read at the old address afterwards is plainly wrong, in builds without sanitizers.
    std::memset(record.block, kLeftBehind, record.size);
    Release(record.block, record.mapped);
    record.block = moved;
    record.mapped = mapped;
  });
  return movedAll;
}

int32_t HandleStore::Size(PA_Handle handle) const {
  const Record* record = RecordOf(handle);
  return record == nullptr ? -1 : static_cast<int32_t>(record->size);
}

char* HandleStore::Lock(PA_Handle handle) {
  Record* record = Find(handle);
  if (record == nullptr) return nullptr;
  ++record->locks;
  return record->block;
}

bool HandleStore::Unlock(PA_Handle handle) {
  Record* record = Find(handle);
  if (record == nullptr) return false;
  if (record->locks > 0) --record->locks;
  return true;
}

bool HandleStore::IsLocked(PA_Handle handle) const {
  const Record* record = RecordOf(handle);
  return record != nullptr && record->locks > 0;
}

std::size_t HandleStore::LockedCount() const {
  std::size_t locked = 0;
  ForEachLive([&](const Record& record) { locked += record.locks > 0 ? 1 : 0; });
  return locked;
}

std::string HandleStore::Bytes(PA_Handle handle) const {
  const Record* record = RecordOf(handle);
  if (record == nullptr) return {};
  return std::string(record->block, record->size);
}

}  // namespace host
