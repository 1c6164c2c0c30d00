// For unit tests of the plug-in's internal classes: the emulated host answers their host calls in
// this process, and the bridge's statics are set as initialisation sets them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "emulated_host.h"
#include "hostapi/hostcall.h"

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::EmulatedHost>();
    gCallZorvan = &host::EmulatedHost::Callback;
    PA_UseCStrings();
    PA_UseAnsiCharacters();
    sErrorCode = 0;
  }
  void TearDown() override {
    // A released handle used again, or released twice, is a fault whatever the test looked at.
    EXPECT_EQ(host_->Handles().StaleUses(), 0u) << "requests on handles already released";
    EXPECT_EQ(host_->Handles().LockedCount(), 0u) << "blocks left locked";
    EXPECT_TRUE(host_->ServiceFailures().empty()) << "a host service threw: " << host_->ServiceFailures().front();
    gCallZorvan = nullptr;
    host_.reset();
  }
  host::EmulatedHost& Host() { return *host_; }
  host::HandleStore& Handles() { return host_->Handles(); }

 private:
  std::unique_ptr<host::EmulatedHost> host_;
};
