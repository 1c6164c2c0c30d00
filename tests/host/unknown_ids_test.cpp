// An ID that names no connection or statement, given to every command that takes one: 11003, no
// call to the driver manager, and the parameters the command would write left as they were,
// in an interpreted and a compiled database.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <set>
#include <string>
#include <vector>

#include "odbc_trace.h"
#include "statement_fixture.h"

namespace {

constexpr int32_t kBadID = 11003;
constexpr int32_t kUnknownConnection = 10999;
constexpr int32_t kUnknownStatement = 15999;
// Every longint parameter, input or output: a number that every input takes (numbers out of an
// argument's range are refused before the ID is looked at), and the mark of an output untouched.
constexpr int32_t kLongint = 1;

// One command's parameter list, a letter for each parameter: I the unknown ID, C and H the handle
// type of a connection and of a statement, L a longint, S a string, T a text, P a pointer to a
// longint variable.
struct Case {
  const char* label;
  int32_t selector;
  const char* parameters;
  int32_t id;
  // Whether the command leaves its output parameters alone for an unknown ID; those that write
  // a fixed answer then (zeros, an empty name) are tested beside their commands.
  bool keepsOutputs = true;
};

const Case kCases[] = {
    {"Connect", host::kODBC_SQLConnect, "ISSS", kUnknownConnection},
    {"BrowseConnect", host::kODBC_SQLBrowseConnect, "ITT", kUnknownConnection},
    {"Disconnect", host::kODBC_SQLDisconnect, "I", kUnknownConnection},
    {"NativeSql", host::kODBC_SQLNativeSql, "ITT", kUnknownConnection},
    {"AllocStmt", host::kODBC_SQLAllocStmt, "IL", kUnknownConnection, false},
    {"SetConnectAttr", host::kODBC_SQLSetConnectAttr, "ILP", kUnknownConnection},
    {"GetConnectAttr", host::kODBC_SQLGetConnectAttr, "ILP", kUnknownConnection},
    {"GetInfo", host::kODBC_SQLGetInfo, "ILP", kUnknownConnection},
    {"GetFunctions", host::kODBC_SQLGetFunctions, "ILP", kUnknownConnection},
    {"GetDiagRec of a connection", host::kODBC_SQLGetDiagRec, "CILSLT", kUnknownConnection, false},
    {"GetDiagField of a connection", host::kODBC_SQLGetDiagField, "CILLPP", kUnknownConnection},
    {"SetCursorName", host::kODBC_SQLSetCursorName, "IS", kUnknownStatement},
    {"GetCursorName", host::kODBC_SQLGetCursorName, "IS", kUnknownStatement},
    {"SetDescField", host::kODBC_SQLSetDescField, "ILLP", kUnknownStatement},
    {"GetDescField", host::kODBC_SQLGetDescField, "ILLP", kUnknownStatement},
    {"GetDescRec", host::kODBC_SQLGetDescRec, "ILSLLLLLL", kUnknownStatement},
    {"FetchScroll", host::kODBC_SQLFetchScroll, "ILL", kUnknownStatement},
    {"GetData", host::kODBC_SQLGetData, "ILPL", kUnknownStatement},
    {"SetPos", host::kODBC_SQLSetPos, "ILLL", kUnknownStatement},
    {"GetDiagRec of a statement", host::kODBC_SQLGetDiagRec, "HILSLT", kUnknownStatement, false},
    {"GetDiagField of a statement", host::kODBC_SQLGetDiagField, "HILLPP", kUnknownStatement},
    {"GetTypeInfo", host::kODBC_SQLGetTypeInfo, "IL", kUnknownStatement},
    {"Fetch", host::kODBC_SQLFetch, "I", kUnknownStatement},
    {"BindCol", host::kODBC_SQLBindCol, "ILPP", kUnknownStatement},
    {"Execute", host::kODBC_SQLExecute, "I", kUnknownStatement},
    {"Prepare", host::kODBC_SQLPrepare, "IT", kUnknownStatement},
    {"SetStmtAttr", host::kODBC_SQLSetStmtAttr, "ILP", kUnknownStatement},
    {"GetStmtAttr", host::kODBC_SQLGetStmtAttr, "ILP", kUnknownStatement},
    {"BindParameter", host::kODBC_SQLBindParameter, "ILLLLLPP", kUnknownStatement},
    {"ParamData", host::kODBC_SQLParamData, "IP", kUnknownStatement},
    {"PutData", host::kODBC_SQLPutData, "IPL", kUnknownStatement},
    {"ExecDirect", host::kODBC_SQLExecDirect, "IT", kUnknownStatement},
    {"Cancel", host::kODBC_SQLCancel, "I", kUnknownStatement},
    {"CloseCursor", host::kODBC_SQLCloseCursor, "I", kUnknownStatement},
    {"FreeStmt", host::kODBC_SQLFreeStmt, "IL", kUnknownStatement},
    {"BulkOperations", host::kODBC_SQLBulkOperations, "IL", kUnknownStatement},
    {"MoreResults", host::kODBC_SQLMoreResults, "I", kUnknownStatement},
    {"NumParams", host::kODBC_SQLNumParams, "IL", kUnknownStatement},
    {"NumResultCols", host::kODBC_SQLNumResultCols, "IL", kUnknownStatement},
    {"RowCount", host::kODBC_SQLRowCount, "IL", kUnknownStatement},
    {"Tables", host::kODBC_SQLTables, "ISSSS", kUnknownStatement},
    {"Columns", host::kODBC_SQLColumns, "ISSSS", kUnknownStatement},
    {"ColumnPrivileges", host::kODBC_SQLColumnPrivileges, "ITTTT", kUnknownStatement},
    {"TablePrivileges", host::kODBC_SQLTablePrivileges, "ISSS", kUnknownStatement},
    {"PrimaryKeys", host::kODBC_SQLPrimaryKeys, "ISSS", kUnknownStatement},
    {"ForeignKeys", host::kODBC_SQLForeignKeys, "ISSSSSS", kUnknownStatement},
    {"Procedures", host::kODBC_SQLProcedures, "ISSS", kUnknownStatement},
    {"ProcedureColumns", host::kODBC_SQLProcedureColumns, "ISSSS", kUnknownStatement},
    {"SpecialColumns", host::kODBC_SQLSpecialColumns, "ILSSSLL", kUnknownStatement},
    {"Statistics", host::kODBC_SQLStatistics, "ISSSLL", kUnknownStatement},
    {"ColAttribute", host::kODBC_SQLColAttribute, "ILLP", kUnknownStatement},
    {"DescribeCol", host::kODBC_SQLDescribeCol, "ILSLLLL", kUnknownStatement, false},
    {"DescribeParam", host::kODBC_SQLDescribeParam, "ILLLLL", kUnknownStatement, false},
};

// The commands that take no connection or statement ID, or that hand an unknown one on.
const std::set<int32_t> kWithoutAnId = {
    host::kODBC_LenDataAtExec,   host::kODBC_SQLSetEnvAttr, host::kODBC_SQLGetEnvAttr,
    host::kODBC_SQLAllocConnect, host::kODBC_SQLDataSources, host::kODBC_SQLDrivers,
    host::kODBC_SetErrorHandler,
    // An unknown connection goes to the driver manager as a null handle (its answer is tested
    // with the command).
    host::kODBC_SQLEndTran,
};

class UnknownIds : public StatementTest {};
INSTANTIATE_IN_BOTH_MODES_ON_EMBEDDED(UnknownIds);

TEST_P(UnknownIds, EveryCommandTakingAnIdIsInTheTable) {
  std::set<int32_t> covered = kWithoutAnId;
  for (const Case& c : kCases) covered.insert(c.selector);
#define ZORVAN_COMMAND_NAME(selector, function) \
  EXPECT_EQ(covered.count(selector), 1u) << #function;
  ZORVAN_COMMANDS(ZORVAN_COMMAND_NAME)
#undef ZORVAN_COMMAND_NAME
}

TEST_P(UnknownIds, GiveBadIdNoDriverCallAndNoOutput) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    SetVar("v", host::LongintValue(-77));
    auto call = Call();
    const std::string parameters = c.parameters;
    for (char kind : parameters) {
      switch (kind) {
        case 'I': call->AddLong(c.id); break;
        case 'C': call->AddLong(SQL_HANDLE_DBC); break;
        case 'H': call->AddLong(SQL_HANDLE_STMT); break;
        case 'S': call->AddString("kept"); break;
        case 'T': call->AddText("kept"); break;
        case 'P': call->AddRaw(PointerTo("v")); break;
        default: call->AddLong(kLongint); break;
      }
    }
    Trace();
    EXPECT_EQ(call->Run(c.selector), kBadID);
    EXPECT_EQ(host::TraceCalls(Trace()), 0);
    if (!c.keepsOutputs) continue;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      switch (parameters[i]) {
        case 'L': EXPECT_EQ(call->Long(index), kLongint) << "parameter " << index; break;
        case 'S': EXPECT_EQ(call->String(index), "kept") << "parameter " << index; break;
        case 'T': EXPECT_EQ(call->Text(index), "kept") << "parameter " << index; break;
        default: break;
      }
    }
    EXPECT_EQ(host::LongintOf(Var("v")), -77);
  }
}

}  // namespace
