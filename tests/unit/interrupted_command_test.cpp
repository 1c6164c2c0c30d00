// Commands that cannot finish their work: no record for a new connection, and an exception inside
// a command. They run in this process, through the entry point, so that the test reaches the
// plug-in's state and the host's services.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <new>
#include <string>
#include <vector>

#include "command_call.h"
#include "command_numbers.h"
#include "errors/last_error.h"
#include "hostapi/handles.h"
#include "in_process_fixture.h"
#include "registry/environment.h"

namespace {

using InterruptedCommandTest = InProcessPluginTest;

TEST_F(InterruptedCommandTest, AConnectionThatGetsNoIdIsFreedAndReported) {
  // The counter wraps: no ID can name the new connection.
  Connexion::currentConnID = 2147483647;
  host::CommandCall call(Host());
  call.AddLong(77);
  EXPECT_EQ(call.Run(host::kODBC_SQLAllocConnect), 11007);
  EXPECT_EQ(call.Long(1), 77);
  EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"memory allocation failure"});
  // The driver manager frees an environment only once no connection is left on it.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, Environment::GetEnvironment().EnvHandle()), SQL_SUCCESS);
  Connexion::currentConnID = 10000;
}

TEST_F(InterruptedCommandTest, AnExceptionEndsTheCommandWithAResultAndNothingLocked) {
  // Inside the command, a block is locked and then an allocation fails.
  const PA_Handle held = PA_NewHandle(8);
  Host().PassServiceExceptions(true);
  const host::ServiceHandler text = Host().Service(kSelText);
  bool thrown = false;
  Host().Register(kSelText, [&](HostCallBlock& b) {
    if (!thrown) {
      thrown = true;
      PA_LockHandle(held);
      throw std::bad_alloc();
    }
    text(b);
  });
  host::CommandCall call(Host());
  call.AddLong(10001);
  call.AddString("ZorvanDemo");
  call.AddString("");
  call.AddString("");
  EXPECT_EQ(call.Run(host::kODBC_SQLConnect), 11007);
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(Handles().IsLocked(held));
  EXPECT_EQ(Host().Alerts(), std::vector<std::string>{"memory allocation failure"});
  // Nothing is left pending for the next command.
  EXPECT_EQ(LastErrorCode(), 0);
  Host().PassServiceExceptions(false);
  PA_DisposeHandle(held);
}

TEST_F(InterruptedCommandTest, AThrowingHostServiceFailsTheTestLoudly) {
  Host().Register(kSelText, [](HostCallBlock&) { throw std::runtime_error("broken service"); });
  host::CommandCall call(Host());
  call.AddLong(10001);
  call.AddString("x");
  call.AddString("");
  call.AddString("");
  EXPECT_THROW(call.Run(host::kODBC_SQLConnect), std::runtime_error);
  ASSERT_FALSE(Host().ServiceFailures().empty());
  EXPECT_NE(Host().ServiceFailures()[0].find("broken service"), std::string::npos);
  Host().ClearServiceFailures();
}

}  // namespace
