// Host methods through the emulated host's method registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "hostapi/handles.h"
#include "hostapi/methods.h"
#include "hostapi/variables.h"
#include "method_registry.h"
#include "values.h"
#include "variable_store.h"

namespace {

// Holds what the replaced execute service saw in its call block. The values are copied out during
// the call, because the block is released before PA_ExecuteMethodByID returns and cannot be
// inspected afterwards.
struct MethodCallSent {
  int32_t selector;
  intptr_t param1, param2;
  int32_t blockSize;
};

}  // namespace

class MethodBridge : public BridgeTest {
 protected:
  host::MethodRegistry& Methods() { return Host().Methods(); }
};

// The registry numbers methods from 1 in the order they are added, so the two IDs are known in
// advance and a lookup that found the wrong method would show.
TEST_F(MethodBridge, GetMethodIDFindsARegisteredMethod) {
  const int32_t first = Methods().Add("First", [](const std::vector<PA_Variable>&) {
    return host::UndefinedValue();
  });
  const int32_t second = Methods().Add("Gérer erreur", [](const std::vector<PA_Variable>&) {
    return host::UndefinedValue();
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(PA_GetMethodID("First"), 1);
  EXPECT_EQ(sErrorCode, 0);
  // The name is converted to the host's set: é is 0xE9 in ANSI and 0x8E in Mac Roman.
  EXPECT_EQ(PA_GetMethodID("G\xE9rer erreur"), 2);
  EXPECT_EQ(Methods().Lookups().back(), "G\x8Erer erreur");
}

TEST_F(MethodBridge, GetMethodIDConvertsTheNameEvenInACompiledDatabase) {
  Host().Variables().SetCompiled(true);
  Methods().Add("Gérer", [](const std::vector<PA_Variable>&) { return host::UndefinedValue(); });
  // The name given here is in ANSI bytes, while the registry was filled with the same name in the
  // source's encoding. Finding ID 1 shows that the two meet, and the recorded lookup shows which
  // bytes crossed to the host.
  EXPECT_EQ(PA_GetMethodID("G\xE9rer"), 1);
  EXPECT_EQ(Methods().Lookups().back(), "G\x8Erer");
}

TEST_F(MethodBridge, UnknownNameLeavesThePresetMinusOne) {
  EXPECT_EQ(PA_GetMethodID("Nobody"), -1);
  // A host that writes nothing at all: the preset comes back unchanged.
  intptr_t sent = 0;
  // The handler only notes param1 on its way in. That separates the two ways of getting -1: here
  // the host answers nothing, so the value can only be the one the bridge put there before the
  // call.
  Host().Register(kSelMethodID, [&](HostCallBlock& b) { sent = b.param1; });
  EXPECT_EQ(PA_GetMethodID("Anything"), -1);
  EXPECT_EQ(sent, -1);
}

// The ID and the error come back independently: an error of -3 does not turn the host's 77 into
// -1, so a caller has to look at sErrorCode as well as at the ID.
TEST_F(MethodBridge, GetMethodIDKeepsTheHostError) {
  Host().Register(kSelMethodID, [](HostCallBlock& b) {
    b.param1 = 77;
    b.error = -3;
  });
  EXPECT_EQ(PA_GetMethodID("M"), 77);
  EXPECT_EQ(sErrorCode, -3);
}

// The block is an array of 260-byte records: record 0 for the result, then one for each parameter.
// Two parameters therefore take 3 * 260 = 780 bytes, one takes 520 and none takes 260.
TEST_F(MethodBridge, ExecuteWithTwoParametersUsesA780ByteBlock) {
  std::vector<PA_Variable> received;
  // Starts at a count the test does not expect, so that the 0 checked below can only have been
  // written by the method itself.
  std::size_t lockedDuringCall = 99;
  const int32_t id = Methods().Add("Two", [&](const std::vector<PA_Variable>& parameters) {
    received = parameters;
    // The method may run plug-in commands that make and resize blocks: the call block must be
    // free to move meanwhile.
    lockedDuringCall = Handles().LockedCount();
    return host::LongintValue(99);
  });
  PA_Variable parameters[2];
  parameters[0] = PA_CreateVariable(kindLongint, 0);
  PA_SetLongintVariable(&parameters[0], 11003);
  parameters[1] = PA_CreateVariable(kindString, 255);
  PA_SetStringVariable(&parameters[1], "Bad Statement/Connection ID");

  // Counted once both parameters exist, so that the comparison after the call measures only what
  // the call itself leaves behind.
  const size_t handlesBefore = Handles().LiveCount();
  PA_Variable result = PA_ExecuteMethodByID(id, parameters, 2);
  EXPECT_EQ(PA_GetLongintVariable(result), 99);
  EXPECT_EQ(sErrorCode, 0);

  ASSERT_EQ(Methods().Calls().size(), 1u);
  const host::MethodCallSeen& call = Methods().Calls()[0];
  EXPECT_EQ(call.methodID, id);
  EXPECT_EQ(call.name, "Two");
  EXPECT_EQ(call.count, 2);
  EXPECT_EQ(call.blockSize, 780);
  EXPECT_EQ(call.depth, 1);
  EXPECT_EQ(lockedDuringCall, 0u);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(host::LongintOf(received[0]), 11003);
  EXPECT_EQ(host::StringOf(received[1]), "Bad Statement/Connection ID");
  // The call block is released afterwards.
  EXPECT_EQ(Handles().LiveCount(), handlesBefore);
}

// A null parameter array is accepted with a count of 0. The block is still needed, since record 0
// carries the result back.
TEST_F(MethodBridge, ExecuteWithNoParameterUsesA260ByteBlock) {
  bool ran = false;
  const int32_t id = Methods().Add("None", [&](const std::vector<PA_Variable>& parameters) {
    // One flag checks two things: it becomes true only if the method ran and its parameter list
    // was empty.
    ran = parameters.empty();
    return host::UndefinedValue();
  });
  PA_Variable result = PA_ExecuteMethodByID(id, nullptr, 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(PA_GetVariableKind(result), kindUndefined);
  ASSERT_EQ(Methods().Calls().size(), 1u);
  EXPECT_EQ(Methods().Calls()[0].count, 0);
  EXPECT_EQ(Methods().Calls()[0].blockSize, 260);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(MethodBridge, ExecuteSendsTheBlockTheIDAndTheCount) {
  std::vector<MethodCallSent> sent;
  PA_Variable record0{};
  // This handler takes the place of the registry's own, so no method has to exist for ID -7 and
  // the test sees the raw request.
  Host().Register(kSelExecuteMethod, [&](HostCallBlock& b) {
    auto call = reinterpret_cast<PA_Handle>(b.handle);
    sent.push_back({kSelExecuteMethod, b.param1, b.param2, Handles().Size(call)});
    // Record 0 serves both directions, so what the plug-in sent has to be saved before the answer
    // is written over it.
    std::memcpy(&record0, *call, sizeof record0);
    // The host's answer: record 0 holds the result.
    PA_Variable answer = host::RealValue(2.5);
    std::memcpy(*call, &answer, sizeof answer);
    // An error does not discard the result: the test expects both the 2.5 from record 0 and the 12
    // in sErrorCode.
    b.error = 12;
  });
  PA_Variable one = host::TimeValue(60);
  PA_Variable result = PA_ExecuteMethodByID(-7, &one, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param1, -7);  // sign-extended
  EXPECT_EQ(sent[0].param2, 1);
  EXPECT_EQ(sent[0].blockSize, 520);
  // What the plug-in put in record 0: kind undefined, bytes 2 to 9 zero.
  EXPECT_EQ(record0.kind, kindUndefined);
  for (int at = 2; at < 10; ++at) EXPECT_EQ(reinterpret_cast<uint8_t*>(&record0)[at], 0) << at;
  EXPECT_EQ(PA_GetRealVariable(result), 2.5);
  EXPECT_EQ(sErrorCode, 12);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(MethodBridge, ParametersArePassedByValue) {
  const int32_t id = Methods().Add("Changer", [this](const std::vector<PA_Variable>& parameters) {
    // Whatever the method does to its records stays in the call block.
    PA_Variable changed = parameters[0];
    changed.u.longint = 5;
    return changed;
  });
  PA_Variable mine = host::LongintValue(1);
  PA_Variable result = PA_ExecuteMethodByID(id, &mine, 1);
  // The caller's variable keeps its 1; the method's 5 reaches the caller only through the returned
  // record.
  EXPECT_EQ(host::LongintOf(mine), 1);
  EXPECT_EQ(host::LongintOf(result), 5);
}

TEST_F(MethodBridge, NoCallBlockMeansNoCallAndAnUndefinedResult) {
  bool ran = false;
  const int32_t id = Methods().Add("M", [&](const std::vector<PA_Variable>&) {
    ran = true;
    return host::LongintValue(1);
  });
  Handles().RefuseSizesAbove(600);  // 520 bytes fit, 780 do not
  // Two records let the same array serve both calls: a count of 2 needs 780 bytes and is refused,
  // a count of 1 needs 520 and passes under the limit of 600.
  PA_Variable two[2] = {host::LongintValue(1), host::LongintValue(2)};
  PA_Variable result = PA_ExecuteMethodByID(id, two, 2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(result.kind, kindUndefined);
  // The caller can tell that the method was not run.
  EXPECT_EQ(sErrorCode, kMethodNotRun);
  // The registry saw no call at all, so the failure happened before the host was asked. An unknown
  // ID differs: that call is recorded, with ran false.
  EXPECT_TRUE(Methods().Calls().empty());
  // One parameter still fits.
  result = PA_ExecuteMethodByID(id, two, 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(PA_GetLongintVariable(result), 1);
}

// The block is made and the host is asked, so the call appears in the registry's list, but no
// method runs and record 0 still reads as undefined.
TEST_F(MethodBridge, UnknownIDIsRefusedByTheHost) {
  PA_Variable result = PA_ExecuteMethodByID(42, nullptr, 0);
  EXPECT_EQ(result.kind, kindUndefined);
  EXPECT_EQ(sErrorCode, host::kHostError);
  ASSERT_EQ(Methods().Calls().size(), 1u);
  EXPECT_FALSE(Methods().Calls()[0].ran);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(MethodBridge, RemovedMethodIsNoLongerFound) {
  Methods().Add("Gone", [](const std::vector<PA_Variable>&) { return host::UndefinedValue(); });
  EXPECT_EQ(PA_GetMethodID("Gone"), 1);
  Methods().Remove("Gone");
  // The two sides mark a missing method differently: the bridge gives -1, the registry's own IdOf
  // gives 0.
  EXPECT_EQ(PA_GetMethodID("Gone"), -1);
  EXPECT_EQ(Methods().IdOf("Gone"), 0);
}

// Calls are listed in the order they start, so Outer comes before Inner although Inner finishes
// first. Inner gives 2 and Outer adds 1, hence 3. The current depth falls back to 0, while the
// deepest depth keeps its 2.
TEST_F(MethodBridge, AMethodMayCallTheBridgeAgainAndNestedCallsAreCounted) {
  int32_t outer = 0;
  const int32_t inner = Methods().Add("Inner", [](const std::vector<PA_Variable>&) {
    return host::LongintValue(2);
  });
  outer = Methods().Add("Outer", [&](const std::vector<PA_Variable>&) {
    // Runs inside PA_ExecuteMethodByID, as a method that calls a plug-in command would.
    PA_Variable nested = PA_ExecuteMethodByID(inner, nullptr, 0);
    return host::LongintValue(PA_GetLongintVariable(nested) + 1);
  });
  EXPECT_EQ(PA_GetLongintVariable(PA_ExecuteMethodByID(outer, nullptr, 0)), 3);
  ASSERT_EQ(Methods().Calls().size(), 2u);
  EXPECT_EQ(Methods().Calls()[0].name, "Outer");
  EXPECT_EQ(Methods().Calls()[0].depth, 1);
  EXPECT_EQ(Methods().Calls()[1].name, "Inner");
  EXPECT_EQ(Methods().Calls()[1].depth, 2);
  EXPECT_EQ(Methods().DeepestDepth(), 2);
  EXPECT_EQ(Methods().Depth(), 0);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}

TEST_F(MethodBridge, CallsWithoutEndAreStoppedAtTheDepthLimit) {
  // Declared before the method is added and captured by reference, because Add returns the ID only
  // after the lambda has been built.
  int32_t id = 0;
  int runs = 0;
  id = Methods().Add("Forever", [&](const std::vector<PA_Variable>&) {
    ++runs;
    PA_ExecuteMethodByID(id, nullptr, 0);
    return host::UndefinedValue();
  });
  // The method has no stopping condition of its own, so the limit must be set before the first
  // call.
  Methods().SetDepthLimit(5);
  PA_ExecuteMethodByID(id, nullptr, 0);
  // With a limit of 5, the calls at depths 1 to 5 run and the sixth is refused. That refused call
  // is the last one listed, with ran false, and it does not raise the deepest depth.
  EXPECT_EQ(runs, 5);
  EXPECT_EQ(Methods().DeepestDepth(), 5);
  EXPECT_FALSE(Methods().Calls().back().ran);
  EXPECT_EQ(Handles().LiveCount(), 0u);
}
