// ODBC_SQLSetEnvAttr reports by itself: a plug-in error pending when it runs (as inside an error
// handler that calls commands) is neither reported nor cleared by it.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "command_call.h"
#include "command_numbers.h"
#include "errors/error_codes.h"
#include "errors/last_error.h"
#include "in_process_fixture.h"

namespace {

using SetEnvAttrTest = InProcessPluginTest;

TEST_F(SetEnvAttrTest, LeavesAPendingErrorAlone) {
  RaisePluginError(kErrBadID);
  for (int32_t attribute : {12345, static_cast<int32_t>(SQL_ATTR_ODBC_VERSION)}) {
    SCOPED_TRACE(attribute);
    host::CommandCall call(Host());
    call.AddLong(attribute);
    call.AddLong(SQL_OV_ODBC3);
    EXPECT_EQ(call.Run(host::kODBC_SQLSetEnvAttr), attribute == 12345 ? SQL_ERROR : SQL_SUCCESS);
    EXPECT_EQ(LastErrorCode(), kErrBadID);
    EXPECT_STREQ(LastErrorText(), "Bad Statement/Connection ID");
  }
  EXPECT_TRUE(Host().Alerts().empty());
}

}  // namespace
