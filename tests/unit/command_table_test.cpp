#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/commands.h"
#include "entry/command_table.h"

TEST(CommandTable, EveryNumberFromOneTo59HasItsOwnFunction) {
  std::set<std::string> names;
  std::set<CommandFunction> functions;
  for (int32_t i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(kCommandTable[i].selector, i + 1);
    EXPECT_EQ(FindCommand(i + 1), kCommandTable[i].function);
    names.insert(kCommandTable[i].name);
    functions.insert(kCommandTable[i].function);
  }
  EXPECT_EQ(names.size(), 59u);
  EXPECT_EQ(functions.size(), 59u);
}

TEST(CommandTable, RowsMatchTheHostsNumbering) {
  struct Row {
    int32_t selector;
    const char* name;
    CommandFunction function;
  };
  const Row rows[] = {
      {1, "ODBC_LenDataAtExec", &ODBC_LenDataAtExec},
      {9, "ODBC_SQLFetch", &ODBC_SQLFetch},
      {13, "ODBC_SQLAllocStmt", &ODBC_SQLAllocStmt},
      {14, "ODBC_SQLConnect", &ODBC_SQLConnect},
      {22, "ODBC_SQLSetEnvAttr", &ODBC_SQLSetEnvAttr},
      {33, "ODBC_SQLDisconnect", &ODBC_SQLDisconnect},
      {47, "ODBC_SQLAllocConnect", &ODBC_SQLAllocConnect},
      {53, "ODBC_SQLDataSources", &ODBC_SQLDataSources},
      {56, "ODBC_SQLDrivers", &ODBC_SQLDrivers},
      {58, "ODBC_SQLSpecialColumns", &ODBC_SQLSpecialColumns},
      {59, "ODBC_SetErrorHandler", &ODBC_SetErrorHandler},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(kCommandTable[row.selector - 1].name, row.name);
    EXPECT_EQ(FindCommand(row.selector), row.function);
  }
}

TEST(CommandTable, NumbersOutsideTheTableFindNothing) {
  for (int32_t selector : {-200, -2, -1, 0, 60, 61, 1000})
    EXPECT_EQ(FindCommand(selector), nullptr) << selector;
}
