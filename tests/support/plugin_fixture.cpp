#include "plugin_fixture.h"

void PluginTest::SetUp() {
  host_ = std::make_unique<host::EmulatedHost>();
  ASSERT_TRUE(host_->Load(ZORVAN_MODULE_PATH)) << host_->LoadError();
  if (InitialiseOnSetUp()) {
    ASSERT_EQ(host_->Initialise(-1), 1632);
  }
}

void PluginTest::TearDown() { host_.reset(); }
