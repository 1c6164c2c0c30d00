// The host's memory manager: relocatable blocks behind master pointers (handles), as the host's
// own. An unlocked block moves to a new address whenever its size changes, so code that keeps a
// stale block address across a resize fails under the sanitizers instead of passing by luck.
// Large blocks (an array that grows at every fetch) live in mappings of their own and move by
// remapping their pages rather than copying their bytes, so that growing one stays cheap; their
// old address is unmapped, and a stale use of it faults in every build.
// A handle is the first member of a record in one reserved range of addresses: the store finds a
// handle's record by subtraction alone, and knows a handle it never made (or released) by where it
// lies and the record's own flag. Released records wait in a queue before they are used again, so that
// a handle released and then used shows as stale instead of naming a newer block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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

  bool IsLive(PA_Handle handle) const { return RecordOf(handle) != nullptr; }
  // How many requests named a handle that is neither null nor live: one released already (a
  // double release, a use after release) or never made. Each is refused, and no host gives a
  // reason to make one, so tests expect none.
  std::size_t StaleUses() const { return staleUses_; }
  // IsLive for a request on the handle (a size or a text read): a stale one is counted.
  bool CheckLive(PA_Handle handle) { return Find(handle) != nullptr; }
  bool IsLocked(PA_Handle handle) const;
  // How many live blocks are locked now. The plug-in unlocks what it locked before each of its
  // operations returns, so between operations this is 0.
  std::size_t LockedCount() const;
  std::size_t LiveCount() const { return live_; }
  // The block's bytes; empty for an unknown handle.
  std::string Bytes(PA_Handle handle) const;

  // Test controls: refuse any new block or resize above `size` bytes (negative: no limit).
  void RefuseSizesAbove(int32_t size) { limit_ = size; }
  // Test control: refuse every change of size, a shrink included.
  void RefuseResizes(bool refuse) { refuseResizes_ = refuse; }
  // On (the default), every resize of an unlocked block moves it, so that a stale address fails
  // in tests; each move of a large block costs a page-table move of its whole size. Off, a block
  // grows where it is while it has room, and a large one is given room ahead (twice its mapping),
  // so that an array growing at every fetch costs amortised constant time: for measurements.
  void MoveOnEveryResize(bool move) { moveOnResize_ = move; }
  // Test control: move every unlocked block at every host call (EmulatedHost::Callback calls
  // MoveUnlocked before it serves one), as a host may, so that an address the plug-in keeps
  // across a host call fails in tests; a block left behind is filled with garbage first.
  void MoveOnEveryCall(bool move) { moveOnCall_ = move; }
  bool MovesOnEveryCall() const { return moveOnCall_; }
  // Moves every unlocked block now (false: one could not be moved for want of memory).
  bool MoveUnlocked();

 private:
  struct Record {
    char* block = nullptr;  // the master pointer: a handle points here
    // The bytes mapped for a large block; 0 for one from malloc.
    std::size_t mapped = 0;
    std::size_t size = 0;
    int locks = 0;
    bool live = false;
  };
  bool Allowed(int32_t size) const { return size >= 0 && (limit_ < 0 || size <= limit_); }
  // The live record of a handle, or null.
  Record* RecordOf(PA_Handle handle) const {
    // As numbers: a handle from elsewhere is no pointer into the range to subtract from.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(handle) - reinterpret_cast<uintptr_t>(records_);
    if (offset % sizeof(Record) != 0 || offset / sizeof(Record) >= used_) return nullptr;
    Record* record = records_ + offset / sizeof(Record);
    return record->live ? record : nullptr;
  }
  // The live record of a request's handle, or null (a non-null handle then counts as stale).
  Record* Find(PA_Handle handle);
  // A record to hold a new block: a released one once enough wait, else a fresh one; null when the
  // range is full or cannot be had.
  Record* FreeRecord();
  template <typename Visit>
  void ForEachLive(Visit visit) const;

  // The records' range: reserved whole at the first block, its pages made usable as it fills.
  Record* records_ = nullptr;
  std::size_t committed_ = 0;  // records usable now
  std::size_t used_ = 0;       // records handed out at least once
  std::deque<Record*> released_;
  std::size_t live_ = 0;
  int32_t limit_ = -1;
  bool refuseResizes_ = false;
  bool moveOnResize_ = true;
  bool moveOnCall_ = false;
  std::size_t staleUses_ = 0;
};

}  // namespace host
