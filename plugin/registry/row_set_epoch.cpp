#include "registry/row_set_epoch.h"

namespace {

// Constant-initialised, and 0 is never an epoch: a record that never kept a size matches none.
uint64_t gEpoch = 1;
int32_t gKeeping = 0;
int32_t gChanging = 0;

}  // namespace

CommandSpan::CommandSpan(bool keepsSizes) : keepsSizes_(keepsSizes) {
  ++(keepsSizes_ ? gKeeping : gChanging);
}

CommandSpan::~CommandSpan() {
  if (keepsSizes_) {
    --gKeeping;
    return;
  }
  --gChanging;
  ++gEpoch;
}

uint64_t SteadySizesEpoch() { return gKeeping > 0 && gChanging == 0 ? gEpoch : 0; }
