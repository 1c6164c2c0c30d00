// The host's memory manager: relocatable blocks behind master pointers (handles), as the host's
// own. An unlocked block moves to a new address whenever its size changes, so code that keeps a
// stale block address across a resize fails under the sanitizers instead of passing by luck.
// Large blocks (an array that grows at every fetch) live in mappings of their own and move by
// remapping their pages rather than copying their bytes, so that growing one stays cheap; their
// old address is unmapped, and a stale use of it faults in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "hostapi/records.h"

namespace host {

class HandleStore {
 public:
  HandleStore() = default;
  ~HandleStore();
  HandleStore(const HandleStore&) = delete;
  HandleStore& operator=(const HandleStore&) = delete;

  // A block of `size` uncleared bytes; null when `size` is negative or above the limit set with
  // RefuseSizesAbove.
  PA_Handle New(int32_t size);
  PA_Handle NewFrom(const std::string& bytes);
  // False when the handle is not a live one.
  bool Dispose(PA_Handle handle);
  // False (block unchanged) when the handle is unknown, the size is refused, or the block is
  // locked and would have to move.
  bool SetSize(PA_Handle handle, int32_t size);
  // -1 for an unknown handle.
  int32_t Size(PA_Handle handle) const;
  char* Lock(PA_Handle handle);
  bool Unlock(PA_Handle handle);

  bool IsLive(PA_Handle handle) const { return blocks_.count(handle) != 0; }
  // How many requests named a handle that is neither null nor live: one released already (a
  // double release, a use after release) or never made. Each is refused, and no host gives a
  // reason to make one, so tests expect none.
  std::size_t StaleUses() const { return staleUses_; }
  // IsLive for a request on the handle (a size or a text read): a stale one is counted.
  bool CheckLive(PA_Handle handle) { return Find(handle) != blocks_.end(); }
  bool IsLocked(PA_Handle handle) const;
  // How many live blocks are locked now. The plug-in unlocks what it locked before each of its
  // operations returns, so between operations this is 0.
  std::size_t LockedCount() const;
  std::size_t LiveCount() const { return blocks_.size(); }
  // The block's bytes; empty for an unknown handle.
  std::string Bytes(PA_Handle handle) const;

  // Test controls: refuse any new block or resize above `size` bytes (negative: no limit).
  void RefuseSizesAbove(int32_t size) { limit_ = size; }
  // Test control: refuse every change of size, a shrink included.
  void RefuseResizes(bool refuse) { refuseResizes_ = refuse; }

 private:
  struct Block {
    std::size_t size = 0;
    int locks = 0;
    // The bytes mapped for a large block; 0 for one from malloc.
    std::size_t mapped = 0;
  };
  bool Allowed(int32_t size) const { return size >= 0 && (limit_ < 0 || size <= limit_); }
  // The live block of a request's handle, or none (a non-null handle then counts as stale).
  std::unordered_map<PA_Handle, Block>::iterator Find(PA_Handle handle);

  std::unordered_map<PA_Handle, Block> blocks_;
  int32_t limit_ = -1;
  bool refuseResizes_ = false;
  std::size_t staleUses_ = 0;
};

}  // namespace host
