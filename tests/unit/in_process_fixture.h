// For unit tests that run commands through the entry point in this process, where the test also
// reaches the plug-in's state and can change the host's services.
#pragma once

#include "bridge_fixture.h"

extern "C" void ZorvanPack(int32_t selector, void* parameters, void* data, void* result);

class InProcessPluginTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    Host().UseEntryPoint(&ZorvanPack);
    ASSERT_EQ(Host().Initialise(-1), 1632);
  }
};
