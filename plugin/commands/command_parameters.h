// The parameter list the host declares for each command, in the order the command reads it. The
// host builds every call's list to match, so programs that call commands (the fuzzer, tools) take
// the kinds from here. One letter a parameter:
//   c  longint in: a connection ID            s  longint in: a statement ID
//   i  longint in: a connection or statement ID, as the handle type before it says
//   h  longint in: a handle type              n  longint in: any other number
//   o  longint the command writes              S  string in      O  string the command writes
//   T  text in                                 U  text the command writes
//   P  pointer
#pragma once

#include <cstdint>

#include "commands/command_list.h"

struct CommandParameters {
  int32_t selector;
  const char* kinds;
};

// Entry i is command number i + 1, as in command_list.h.
inline constexpr CommandParameters kCommandParameters[] = {
    {1, "n"},         // ODBC_LenDataAtExec
    {2, "sS"},        // ODBC_SQLSetCursorName
    {3, "snnP"},      // ODBC_SQLSetDescField
    {4, "snn"},       // ODBC_SQLFetchScroll
    {5, "snPo"},      // ODBC_SQLGetData
    {6, "snnn"},      // ODBC_SQLSetPos
    {7, "hinOoU"},    // ODBC_SQLGetDiagRec
    {8, "sn"},        // ODBC_SQLGetTypeInfo
    {9, "s"},         // ODBC_SQLFetch
    {10, "snPP"},     // ODBC_SQLBindCol
    {11, "s"},        // ODBC_SQLExecute
    {12, "sT"},       // ODBC_SQLPrepare
    {13, "co"},       // ODBC_SQLAllocStmt
    {14, "cSSS"},     // ODBC_SQLConnect
    {15, "snP"},      // ODBC_SQLSetStmtAttr
    {16, "snnnnnPP"}, // ODBC_SQLBindParameter
    {17, "sP"},       // ODBC_SQLParamData
    {18, "sPn"},      // ODBC_SQLPutData
    {19, "sT"},       // ODBC_SQLExecDirect
    {20, "s"},        // ODBC_SQLCancel
    {21, "s"},        // ODBC_SQLCloseCursor
    {22, "nn"},       // ODBC_SQLSetEnvAttr
    {23, "cnP"},      // ODBC_SQLGetInfo
    {24, "snP"},      // ODBC_SQLGetStmtAttr
    {25, "sn"},       // ODBC_SQLFreeStmt
    {26, "snnP"},     // ODBC_SQLGetDescField
    {27, "cnP"},      // ODBC_SQLSetConnectAttr
    {28, "cnP"},      // ODBC_SQLGetConnectAttr
    {29, "no"},       // ODBC_SQLGetEnvAttr
    {30, "sO"},       // ODBC_SQLGetCursorName
    {31, "sn"},       // ODBC_SQLBulkOperations
    {32, "cTU"},      // ODBC_SQLBrowseConnect
    {33, "c"},        // ODBC_SQLDisconnect
    {34, "hin"},      // ODBC_SQLEndTran
    {35, "hinnPP"},   // ODBC_SQLGetDiagField
    {36, "s"},        // ODBC_SQLMoreResults
    {37, "cTU"},      // ODBC_SQLNativeSql
    {38, "so"},       // ODBC_SQLNumParams
    {39, "so"},       // ODBC_SQLNumResultCols
    {40, "sSSSS"},    // ODBC_SQLProcedureColumns
    {41, "sSSS"},     // ODBC_SQLProcedures
    {42, "so"},       // ODBC_SQLRowCount
    {43, "sSSSnn"},   // ODBC_SQLStatistics
    {44, "sSSS"},     // ODBC_SQLTablePrivileges
    {45, "sSSSS"},    // ODBC_SQLTables
    {46, "snOoooooo"},  // ODBC_SQLGetDescRec
    {47, "o"},        // ODBC_SQLAllocConnect
    {48, "sSSSS"},    // ODBC_SQLColumns
    {49, "sSSS"},     // ODBC_SQLPrimaryKeys
    {50, "sSSSSSS"},  // ODBC_SQLForeignKeys
    {51, "snnP"},     // ODBC_SQLColAttribute
    {52, "sTTTT"},    // ODBC_SQLColumnPrivileges
    {53, "nUU"},      // ODBC_SQLDataSources
    {54, "snOoooo"},  // ODBC_SQLDescribeCol
    {55, "snoooo"},   // ODBC_SQLDescribeParam
    {56, "nUU"},      // ODBC_SQLDrivers
    {57, "cnP"},      // ODBC_SQLGetFunctions
    {58, "snSSSnn"},  // ODBC_SQLSpecialColumns
    {59, "S"},        // ODBC_SetErrorHandler
};

constexpr bool CommandParametersInOrder() {
  int32_t selector = 1;
  for (const CommandParameters& entry : kCommandParameters)
    if (entry.selector != selector++) return false;
  return selector == 60;
}
static_assert(CommandParametersInOrder(), "one parameter list for each of the 59 commands, in order");
