// The plug-in's own allocations refused on purpose: this test program replaces the global
// operator new, and counts every allocation made while the plug-in's code runs (the emulated host
// marks it: its callbacks and the test's own code are not counted). The allocation numbered `n` on
// that count is refused with std::bad_alloc, as a full heap would.
#pragma once

#include <cstdint>

namespace starved {

uint64_t PluginAllocations();
// Refuse the allocation numbered `n` (0: none).
void RefusePluginAllocation(uint64_t n);

}  // namespace starved
