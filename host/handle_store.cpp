#include "handle_store.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The host does not clear the blocks it makes or the bytes it adds to one: they hold this pattern,
// which a reader that relies on zeros would notice.
constexpr unsigned char kUncleared = 0xA5;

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

}  // namespace

HandleStore::~HandleStore() {
  for (auto& entry : blocks_) {
    Release(*entry.first, entry.second.mapped);
    delete entry.first;
  }
}

PA_Handle HandleStore::New(int32_t size) {
  if (!Allowed(size)) return nullptr;
  std::size_t mapped = 0;
  char* block = Allocate(static_cast<std::size_t>(size), mapped);
  if (block == nullptr) return nullptr;
  PA_Handle handle = new char*(block);
  blocks_[handle] = Block{static_cast<std::size_t>(size), 0, mapped};
  return handle;
}

PA_Handle HandleStore::NewFrom(const std::string& bytes) {
  PA_Handle handle = New(static_cast<int32_t>(bytes.size()));
  if (handle != nullptr && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

std::unordered_map<PA_Handle, HandleStore::Block>::iterator HandleStore::Find(PA_Handle handle) {
  auto it = blocks_.find(handle);
  if (it == blocks_.end() && handle != nullptr) ++staleUses_;
  return it;
}

bool HandleStore::Dispose(PA_Handle handle) {
  auto it = Find(handle);
  if (it == blocks_.end()) return false;
  Release(*handle, it->second.mapped);
  delete handle;
  blocks_.erase(it);
  return true;
}

bool HandleStore::SetSize(PA_Handle handle, int32_t size) {
  auto it = Find(handle);
  if (it == blocks_.end() || !Allowed(size) || refuseResizes_) return false;
  Block& info = it->second;
  const auto newSize = static_cast<std::size_t>(size);
  if (info.locks > 0) {
    // A locked block cannot move: it may only shrink in place.
    if (newSize > info.size) return false;
    if (info.mapped != 0) HideTail(*handle, newSize, info.mapped);
    info.size = newSize;
    return true;
  }
  if (info.mapped != 0 && newSize >= kMappedFrom) {
    char* moved = Remap(*handle, info.size, info.mapped, newSize);
    if (moved == nullptr) return false;
    *handle = moved;
    info.size = newSize;
    return true;
  }
  std::size_t mapped = 0;
  char* moved = Allocate(newSize, mapped);
  if (moved == nullptr) return false;
  std::memcpy(moved, *handle, newSize < info.size ? newSize : info.size);
  Release(*handle, info.mapped);
  *handle = moved;
  info.size = newSize;
  info.mapped = mapped;
  return true;
}

int32_t HandleStore::Size(PA_Handle handle) const {
  auto it = blocks_.find(handle);
  return it == blocks_.end() ? -1 : static_cast<int32_t>(it->second.size);
}

char* HandleStore::Lock(PA_Handle handle) {
  auto it = Find(handle);
  if (it == blocks_.end()) return nullptr;
  ++it->second.locks;
  return *handle;
}

bool HandleStore::Unlock(PA_Handle handle) {
  auto it = Find(handle);
  if (it == blocks_.end()) return false;
  if (it->second.locks > 0) --it->second.locks;
  return true;
}

bool HandleStore::IsLocked(PA_Handle handle) const {
  auto it = blocks_.find(handle);
  return it != blocks_.end() && it->second.locks > 0;
}

std::size_t HandleStore::LockedCount() const {
  std::size_t locked = 0;
  for (const auto& entry : blocks_) locked += entry.second.locks > 0 ? 1 : 0;
  return locked;
}

std::string HandleStore::Bytes(PA_Handle handle) const {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return {};
  return std::string(*handle, it->second.size);
}

}  // namespace host
