#include "registry/row_set_epoch.h"

#include <atomic>

namespace {

// Atomic because a cancel enters from another thread while a command runs here. Constant-
// initialised, and 0 is never an epoch: a record that never kept a size matches none.
std::atomic<uint64_t> gEpoch{1};
std::atomic<int32_t> gKeeping{0};
std::atomic<int32_t> gChanging{0};

}  // namespace

CommandSpan::CommandSpan(bool keepsSizes) : keepsSizes_(keepsSizes) {
  ++(keepsSizes_ ? gKeeping : gChanging);
}

CommandSpan::~CommandSpan() {
  if (keepsSizes_) {
    --gKeeping;
    return;
  }
  ++gEpoch;
  --gChanging;
}

uint64_t SteadySizesEpoch() { return gKeeping > 0 && gChanging == 0 ? gEpoch.load() : 0; }
