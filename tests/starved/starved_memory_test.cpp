// The session of starved_scenario.h with every request for memory it makes refused in turn, on
// every driver: the host's blocks, then the plug-in's own allocations.
#include "allocation_hook.h"
#include "starved_scenario.h"

namespace {

class HostMemory : public Refusal {
 public:
  explicit HostMemory(host::EmulatedHost& host) : host_(host) {}
  uint64_t Count() const override { return host_.MemoryRequests(); }
  void Arm(uint64_t n) override { host_.RefuseMemoryRequest(n > Count() ? n - Count() : 0); }
  const char* What() const override { return "host memory requests"; }

 private:
  host::EmulatedHost& host_;
};

class PluginAllocations : public Refusal {
 public:
  uint64_t Count() const override { return starved::PluginAllocations(); }
  void Arm(uint64_t n) override { starved::RefusePluginAllocation(n); }
  const char* What() const override { return "plug-in allocations"; }
};

class Starved : public StarvedScenario {};

TEST_P(Starved, EveryHostMemoryRequestRefusedInTurn) {
  HostMemory refusal(Host());
  Sweep(refusal);
}

TEST_P(Starved, EveryPluginAllocationRefusedInTurn) {
  PluginAllocations refusal;
  Sweep(refusal);
}

INSTANTIATE_ON_EVERY_DRIVER(Starved);

}  // namespace
