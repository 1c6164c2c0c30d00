#include "allocation_hook.h"

#include <cstdlib>
#include <new>

#include "emulated_host.h"

namespace starved {
namespace {

uint64_t gAllocations = 0;
uint64_t gRefused = 0;

// Null for the one refused. A zero-sized request still gets an address of its own.
void* Allocate(std::size_t size) {
  if (host::EmulatedHost::InPlugin() && ++gAllocations == gRefused) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

uint64_t PluginAllocations() { return gAllocations; }
void RefusePluginAllocation(uint64_t n) { gRefused = n; }

}  // namespace starved

// Every form but the aligned ones, which keep the library's own pair: what these make, the
// matching deletes below release.
void* operator new(std::size_t size) { return starved::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return starved::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return starved::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return starved::Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
