// A scrollable cursor on each driver, asked for the way the driver offers one: psqlODBC refuses
// SQL_ATTR_CURSOR_SCROLLABLE (HYC00) and scrolls a static cursor instead.
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"

namespace {

class Scrolling : public BindingCommands {};
INSTANTIATE_ON_EVERY_DRIVER(Scrolling);

TEST_P(Scrolling, EveryOrientationReachesItsRow) {
  Table(5, "INTEGER", [](int32_t id) { return std::to_string(id * 10); });
  const int32_t stmt = AllocStmt();
  if (Profile().scrollableAttribute) {
    EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE), SQL_SUCCESS);
  } else {
    EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE), SQL_ERROR);
    EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
  }
  SetVar("v", host::LongintValue(0));
  ASSERT_EQ(BindCol(stmt, 1, Ptr("v")), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(stmt, "SELECT v FROM t ORDER BY id"), SQL_SUCCESS);
  struct Move {
    int32_t orientation;
    int32_t offset;
    int32_t value;
  };
  for (const Move& m : {Move{SQL_FETCH_LAST, 0, 50}, Move{SQL_FETCH_FIRST, 0, 10},
                        Move{SQL_FETCH_ABSOLUTE, 3, 30}, Move{SQL_FETCH_PRIOR, 0, 20},
                        Move{SQL_FETCH_RELATIVE, 2, 40}, Move{SQL_FETCH_NEXT, 0, 50}}) {
    SCOPED_TRACE("orientation " + std::to_string(m.orientation));
    EXPECT_EQ(FetchScroll(stmt, m.orientation, m.offset), SQL_SUCCESS);
    EXPECT_EQ(Long("v"), m.value);
  }
  EXPECT_EQ(FetchScroll(stmt, SQL_FETCH_NEXT), SQL_NO_DATA);
}

}  // namespace
