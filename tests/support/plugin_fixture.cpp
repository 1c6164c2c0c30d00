#include "plugin_fixture.h"

void PluginTest::SetUp() {
  // ctest runs each host test in a process of its own; a second one here would meet the driver
  // manager, loaded once with the process, still holding the first test's private configuration
  // and trace, and fail for reasons of its own.
  static int testsInProcess = 0;
  if (++testsInProcess > 1) {
    FAIL() << "host tests run one to a process (as ctest runs them): the driver manager keeps "
              "the first test's configuration and trace; run one test with --gtest_filter";
  }
  host_ = std::make_unique<host::EmulatedHost>(CharacterSets());
  ASSERT_TRUE(host_->Load(ZORVAN_MODULE_PATH)) << host_->LoadError();
  if (InitialiseOnSetUp()) {
    ASSERT_EQ(host_->Initialise(-1), 1632);
  }
}

void PluginTest::TearDown() {
  if (!host_) return;  // skipped before the host was made
  // A released handle used again, or released twice, is a fault whatever the test looked at.
  EXPECT_EQ(host_->Handles().StaleUses(), 0u) << "requests on handles already released";
  EXPECT_EQ(host_->Handles().LockedCount(), 0u) << "blocks left locked";
  EXPECT_TRUE(host_->ServiceFailures().empty()) << "a host service threw: " << host_->ServiceFailures().front();
  host_.reset();
}
