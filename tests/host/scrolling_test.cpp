// A scrollable cursor on each driver, asked for either way a program may: by
// SQL_ATTR_CURSOR_SCROLLABLE where the driver takes it (psqlODBC refuses it, HYC00, as plain ODBC
// shows), and as a static cursor.
#include <sqlext.h>

#include <string>
#include <vector>

#include "binding_commands.h"

namespace {

class Scrolling : public BindingCommands {
 protected:
  // The driver's answer to SQL_ATTR_CURSOR_SCROLLABLE on a statement of its own.
  SQLRETURN PlainScrollable() {
    SQLHSTMT plain = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, Plain().Connection(), &plain);
    const SQLRETURN rc = SQLSetStmtAttr(plain, SQL_ATTR_CURSOR_SCROLLABLE,
                                        reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE), 0);
    SQLFreeHandle(SQL_HANDLE_STMT, plain);
    return rc;
  }
};
INSTANTIATE_IN_BOTH_MODES_ON_EVERY_DRIVER(Scrolling);

TEST_P(Scrolling, EveryOrientationReachesItsRow) {
  Table(5, "INTEGER", [](int32_t id) { return std::to_string(id * 10); });
  const SQLRETURN scrollable = PlainScrollable();
  const struct Move {
    const char* what;
    int32_t orientation, offset, result, value;
  } moves[] = {
      {"last", SQL_FETCH_LAST, 0, SQL_SUCCESS, 50},
      {"first", SQL_FETCH_FIRST, 0, SQL_SUCCESS, 10},
      {"absolute 3", SQL_FETCH_ABSOLUTE, 3, SQL_SUCCESS, 30},
      {"prior", SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 20},
      {"relative 2", SQL_FETCH_RELATIVE, 2, SQL_SUCCESS, 40},
      {"next", SQL_FETCH_NEXT, 0, SQL_SUCCESS, 50},
      {"prior from the last", SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 40},
      {"absolute 2", SQL_FETCH_ABSOLUTE, 2, SQL_SUCCESS, 20},
      {"relative 2 from the second", SQL_FETCH_RELATIVE, 2, SQL_SUCCESS, 40},
      {"first again", SQL_FETCH_FIRST, 0, SQL_SUCCESS, 10},
      {"next from the first", SQL_FETCH_NEXT, 0, SQL_SUCCESS, 20},
      // Past the end: no data, and the variable keeps the row it had.
      {"absolute 9 of 5", SQL_FETCH_ABSOLUTE, 9, SQL_NO_DATA, 20},
      {"next past the end", SQL_FETCH_NEXT, 0, SQL_NO_DATA, 20},
  };
  for (const bool byAttribute : {true, false}) {
    SCOPED_TRACE(byAttribute ? "asked as scrollable" : "asked as a static cursor");
    if (byAttribute && !SQL_SUCCEEDED(scrollable)) {
      const int32_t refused = AllocStmt();
      EXPECT_EQ(SetAttr(refused, SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE), scrollable);
      continue;
    }
    const int32_t stmt = AllocStmt();
    if (byAttribute) {
      EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE), scrollable);
    } else {
      EXPECT_EQ(SetAttr(stmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC), SQL_SUCCESS);
    }
    SetVar("v", host::LongintValue(0));
    ASSERT_EQ(BindCol(stmt, 1, Ptr("v")), SQL_SUCCESS);
    ASSERT_EQ(ExecDirect(stmt, "SELECT v FROM t ORDER BY id"), SQL_SUCCESS);
    for (const Move& m : moves) {
      SCOPED_TRACE(m.what);
      EXPECT_EQ(FetchScroll(stmt, m.orientation, m.offset), m.result);
      EXPECT_EQ(Long("v"), m.value);
    }
  }
}

}  // namespace
