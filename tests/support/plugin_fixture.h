// A test fixture with the emulated host and the shipped plug-in module loaded into it. One such
// test runs in a process: a second one fails at once, saying why.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "command_call.h"
#include "emulated_host.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the module; initialises it with -1 unless the test does so itself.
  virtual bool InitialiseOnSetUp() const { return true; }
  // The host's character sets, chosen when the host is made.
  virtual host::Charsets CharacterSets() const { return host::Charsets::kClassic; }

  host::EmulatedHost& Host() { return *host_; }
  std::unique_ptr<host::CommandCall> Call() { return std::make_unique<host::CommandCall>(*host_); }

 private:
  std::unique_ptr<host::EmulatedHost> host_;
};

