#include "handle_store.h"

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The host does not clear the blocks it makes or the bytes it adds to one: they hold this pattern,
// which a reader that relies on zeros would notice.
constexpr unsigned char kUncleared = 0xA5;

// Exactly `size` bytes, so that the sanitizers see a read or write just past a block's end; a
// zero-sized block still gets an address of its own, as the host's do.
char* Allocate(std::size_t size) { return static_cast<char*>(std::malloc(size == 0 ? 1 : size)); }

}  // namespace

HandleStore::~HandleStore() {
  for (auto& entry : blocks_) {
    std::free(*entry.first);
    delete entry.first;
  }
}

PA_Handle HandleStore::New(int32_t size) {
  if (!Allowed(size)) return nullptr;
  char* block = Allocate(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  std::memset(block, kUncleared, static_cast<std::size_t>(size));
  PA_Handle handle = new char*(block);
  blocks_[handle] = Block{static_cast<std::size_t>(size), 0};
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
  std::free(*handle);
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
    info.size = newSize;
    return true;
  }
  char* moved = Allocate(newSize);
  if (moved == nullptr) return false;
  std::memcpy(moved, *handle, newSize < info.size ? newSize : info.size);
  if (newSize > info.size) std::memset(moved + info.size, kUncleared, newSize - info.size);
  std::free(*handle);
  *handle = moved;
  info.size = newSize;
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
