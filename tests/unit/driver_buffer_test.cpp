// Guard zones after the buffers the plug-in hands drivers: a store past one inside a driver, which
// no sanitizer sees (the drivers are not instrumented), fails the test build when the buffer is
// released.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "binding/driver_buffer.h"

namespace {

#ifdef ZORVAN_GUARD_ZONES
// The SQLite3 driver, told that a 10-byte plug-in buffer holds 64, copies a 40-character value into
// it; the buffer is then released.
void DriverWritesPastTheBuffer() {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string in = std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=:memory:";
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS,
                                      nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    return;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLCHAR query[] = "SELECT '0123456789012345678901234567890123456789'";
  SQLExecDirect(stmt, query, SQL_NTS);
  SQLFetch(stmt);
  {
    driver_buffer::Array<char> buffer = driver_buffer::NewArray<char>(10);
    SQLLEN length = 0;
    SQLGetData(stmt, 1, SQL_C_CHAR, buffer.get(), 64, &length);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}
#endif

TEST(DriverBufferDeathTest, ADriversStorePastThePluginsBufferAbortsWhenTheBufferIsReleased) {
#ifndef ZORVAN_GUARD_ZONES
  GTEST_SKIP() << "guard zones are in the sanitized build only";
#else
  EXPECT_DEATH(DriverWritesPastTheBuffer(),
               "guard zone damaged: a store 0 bytes past the end of a 10-byte driver buffer");
#endif
}

TEST(DriverBufferDeathTest, AStoreThatStaysInTheBufferPasses) {
  driver_buffer::Array<SQLLEN> rows = driver_buffer::NewArray<SQLLEN>(3);
  ASSERT_NE(rows, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i], 0) << "zero-filled, element " << i;
  rows[2] = -1;
  rows.reset();  // no abort
  // A size that cannot be had is refused, not wrapped round.
  EXPECT_EQ(driver_buffer::NewArray<SQLLEN>(SIZE_MAX / 4), nullptr);
}

}  // namespace
