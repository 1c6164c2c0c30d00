// A row array or parameter set size raised while a held status target cannot grow to it (each of
// the command's own allocations refused in turn): the driver must go back to the size the target
// holds, or it writes statuses past it. What the plug-in then reports, and how many rows the next
// fetch or execution moves, show the size the driver kept.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>

#include "allocation_hook.h"
#include "binding_commands.h"

namespace {

constexpr int32_t kRows = 10;

class RefusedGrowth : public BindingCommands {
 protected:
  void SetUp() override {
    BindingCommands::SetUp();
    Table(kRows + 2, "INTEGER", [](int32_t id) { return std::to_string(id); });
    Plain().Exec("CREATE TABLE u (id INTEGER)");
    PA_Variable ids = host::NewArray(Host().Handles(), kindArrayLongint, kRows);
    for (int32_t i = 1; i <= kRows; ++i) host::PutElement<int32_t>(ids, i, 100 + i);
    SetVar("params", ids);
  }
  // The statement attribute as the plug-in reports it.
  int32_t Reported(int32_t stmt, int32_t attribute) {
    SetVar("reported", host::LongintValue(-1));
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(attribute);
    call->AddRaw(PointerTo("reported"));
    call->Run(host::kODBC_SQLGetStmtAttr);
    return Long("reported");
  }
};
INSTANTIATE_ON_EVERY_DRIVER(RefusedGrowth);

TEST_P(RefusedGrowth, TheSizeGoesBackWhenAHeldStatusTargetCannotGrow) {
  const struct {
    const char* label;
    int32_t sizeAttribute;
    int32_t statusAttribute;
    bool rows;  // a fetch, else an execution
  } cases[] = {
      {"row array", SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_ROW_STATUS_PTR, true},
      {"parameter set", SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_PARAM_STATUS_PTR, false},
  };
  for (const auto& c : cases) {
    int32_t refusedGrowths = 0;
    // Every allocation of the command refused in turn, until one past the last it makes.
    for (uint64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.label) + ", allocation " + std::to_string(n) + " refused");
      const int32_t stmt = AllocStmt();
      // The bound arrays hold every row; the status target, a longint, holds one; the driver
      // counts the rows it fetched.
      SetVar("ids", host::NewArray(Host().Handles(), kindArrayLongint, kRows));
      SetVar("status", host::LongintValue(-1));
      SetVar("fetched", host::LongintValue(-1));
      ASSERT_EQ(BindCol(stmt, 1, Ptr("ids")), SQL_SUCCESS);
      ASSERT_EQ(BindParam(stmt, 1, 0, 0, Ptr("params")), SQL_SUCCESS);
      ASSERT_EQ(SetAttrTarget(stmt, c.statusAttribute, "status"), SQL_SUCCESS);
      ASSERT_EQ(SetAttrTarget(stmt, SQL_ATTR_ROWS_FETCHED_PTR, "fetched"), SQL_SUCCESS);
      const uint64_t before = starved::PluginAllocations();
      starved::RefusePluginAllocation(before + n);
      const int32_t rc = SetAttr(stmt, c.sizeAttribute, kRows);
      const bool met = starved::PluginAllocations() >= before + n;
      starved::RefusePluginAllocation(0);
      if (!met) {
        EXPECT_EQ(rc, SQL_SUCCESS);
        break;
      }
      if (rc == SQL_SUCCESS) continue;  // the refusal met something the command could do without
      ++refusedGrowths;
      EXPECT_EQ(Reported(stmt, c.sizeAttribute), 1);
      if (c.rows) {
        ASSERT_EQ(ExecDirect(stmt, "SELECT id FROM t ORDER BY id"), SQL_SUCCESS);
        EXPECT_EQ(Fetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(Long("fetched"), 1);
      } else {
        EXPECT_EQ(ExecDirect(stmt, "INSERT INTO u VALUES (?)"), SQL_SUCCESS);
        EXPECT_EQ(Plain().Query("SELECT id FROM u"), PlainOdbc::Rows{{"101"}});
        Plain().Exec("DELETE FROM u");
      }
      EXPECT_GE(Long("status"), 0);
    }
    EXPECT_GT(refusedGrowths, 0) << c.label << ": no refusal stopped the command";
  }
}

}  // namespace
