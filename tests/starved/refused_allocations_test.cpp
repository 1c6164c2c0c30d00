// Commands that need memory of the plug-in's own before they can call the driver or record what
// it gave: each allocation they make refused in turn, on every driver. A refused buffer is
// reported (11007 to the error handler) and the driver is not called with it; a handle that
// cannot be recorded goes back to the driver manager.
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "allocation_hook.h"
#include "binding_commands.h"
#include "method_registry.h"
#include "odbc_trace.h"

namespace {

constexpr int32_t kMemoryFailure = 11007;

class RefusedAllocations : public BindingCommands {
 protected:
  void SetUp() override {
    BindingCommands::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Host().Methods().Add("OnError", [this](const std::vector<PA_Variable>& parameters) {
      handled_.push_back(host::LongintOf(parameters.at(0)));
      return host::UndefinedValue();
    });
    auto call = Call();
    call->AddString("OnError");
    call->Run(host::kODBC_SetErrorHandler);
  }

  // Runs `run` once to count the plug-in's allocations in it, then once for each of them with
  // that one refused, each run after `prepare` (not counted). `refused(result)` checks a run that
  // met the refusal; `after(met)` follows every run, `met` false for the first.
  // Returns the number of allocations the run made.
  uint64_t EachAllocationRefused(const std::function<void()>& prepare,
                             const std::function<int32_t()>& run,
                             const std::function<void(int32_t)>& refused,
                             const std::function<void(bool met)>& after) {
    prepare();
    handled_.clear();
    const uint64_t before = starved::PluginAllocations();
    const int32_t unrefused = run();
    const uint64_t made = starved::PluginAllocations() - before;
    // The driver's answer, whatever it is, and no error of the plug-in's own.
    EXPECT_LT(unrefused, 11000);
    EXPECT_EQ(std::count(handled_.begin(), handled_.end(), kMemoryFailure), 0);
    after(false);
    for (uint64_t n = 1; n <= made && !HasFailure(); ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(made) + " refused");
      prepare();
      handled_.clear();
      starved::RefusePluginAllocation(starved::PluginAllocations() + n);
      const int32_t result = run();
      starved::RefusePluginAllocation(0);
      EXPECT_EQ(Host().Handles().LockedCount(), 0u);
      refused(result);
      after(true);
    }
    return made;
  }

  std::vector<int32_t> handled_;
};

INSTANTIATE_ON_EVERY_DRIVER(RefusedAllocations);

TEST_P(RefusedAllocations, ACommandWhoseBuffersCannotBeHadReportsItAndCallsNoDriver) {
  const int32_t stmt = AllocStmt();
  int32_t browsing = 0;  // a fresh connection for each browse
  const auto texts = [this](int32_t selector, std::vector<std::string> inputs, int outputs,
                            int32_t first) {
    auto call = Call();
    call->AddLong(first);
    for (const std::string& input : inputs) call->AddText(input);
    for (int i = 0; i < outputs; ++i) call->AddText("");
    return call->Run(selector);
  };
  const struct {
    const char* label;
    const char* function;
    std::function<int32_t()> run;
  } cases[] = {
      {"data sources", "SQLDataSources",
       [&] { return texts(host::kODBC_SQLDataSources, {}, 2, SQL_FETCH_FIRST); }},
      {"drivers", "SQLDrivers", [&] { return texts(host::kODBC_SQLDrivers, {}, 2, SQL_FETCH_FIRST); }},
      {"native SQL", "SQLNativeSql",
       [&] { return texts(host::kODBC_SQLNativeSql, {"SELECT 1"}, 1, Conn()); }},
      {"browse connect", "SQLBrowseConnect",
       [&] { return texts(host::kODBC_SQLBrowseConnect, {"DSN=" + DataSource()}, 1, browsing); }},
      {"column privileges", "SQLColumnPrivileges",
       [&] { return texts(host::kODBC_SQLColumnPrivileges, {"", "", "t", ""}, 0, stmt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const uint64_t made = EachAllocationRefused(
        [&] {
          if (browsing != 0) Disconnect(browsing);
          browsing = AllocConnect();
          Trace();
        },
        c.run,
        [&](int32_t result) {
          EXPECT_EQ(result, kMemoryFailure);
          EXPECT_EQ(handled_, std::vector<int32_t>{kMemoryFailure});
          EXPECT_FALSE(host::TraceShows(Trace(), c.function));
        },
        [&](bool) { OnStatement(host::kODBC_SQLCloseCursor, stmt); });
#ifdef ZORVAN_GUARD_ZONES
    // The driver buffers come from operator new there, where the hook refuses them.
    EXPECT_GE(made, 1u);
#else
    (void)made;
#endif
  }
}

TEST_P(RefusedAllocations, AnIdThatCannotBeRecordedIsNotHandedOutAndItsHandleIsFreed) {
  const struct {
    const char* label;
    int32_t selector;
    int32_t owner;  // the connection of a statement; 0 for a connection
    int32_t idWhenRefused;  // a connection's ID parameter keeps the program's value
  } cases[] = {
      {"connection", host::kODBC_SQLAllocConnect, 0, -1},
      {"statement", host::kODBC_SQLAllocStmt, Conn(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int32_t id = -1;
    std::string trace;
    const uint64_t made = EachAllocationRefused(
        [&] { Trace(); },
        [&] {
          auto call = Call();
          if (c.owner != 0) call->AddLong(c.owner);
          call->AddLong(-1);
          const int32_t result = call->Run(c.selector);
          id = call->Long(c.owner != 0 ? 2 : 1);
          trace = Trace();
          return result;
        },
        [&](int32_t result) {
          EXPECT_EQ(result, kMemoryFailure);
          EXPECT_EQ(handled_, std::vector<int32_t>{kMemoryFailure});
          EXPECT_EQ(id, c.idWhenRefused);
          // The driver manager's handle went back to it: nothing else could ever free it.
          EXPECT_EQ(host::TraceCount(trace, "SQLAllocHandle"), host::TraceCount(trace, "SQLFreeHandle"));
        },
        [&](bool met) {
          if (!met) {
            EXPECT_GT(id, 0);
          }
        });
    EXPECT_GE(made, 1u);
  }
}

}  // namespace
