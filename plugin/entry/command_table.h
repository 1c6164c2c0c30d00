// The dispatcher's table: command number to command function.
#pragma once

#include <cstdint>

#include "commands/command_list.h"
#include "hostapi/records.h"

using CommandFunction = void (*)(PluginBlock* block);

struct CommandEntry {
  int32_t selector;
  const char* name;
  CommandFunction function;
};

constexpr int32_t kCommandCount = 59;

// Entry i is command number i + 1.
extern const CommandEntry kCommandTable[kCommandCount];

// The function of a command number from 1 to 59, else null.
CommandFunction FindCommand(int32_t selector);

// Each command's number, as kNumberOf_<function>.
#define ZORVAN_NUMBER_ENTRY(selector, function) kNumberOf_##function = selector,
enum CommandNumber : int32_t { ZORVAN_COMMANDS(ZORVAN_NUMBER_ENTRY) };
#undef ZORVAN_NUMBER_ENTRY

// The fetches and ODBC_SQLGetData: the commands that change no statement's row-set size.
inline bool KeepsRowSetSizes(int32_t selector) {
  return selector == kNumberOf_ODBC_SQLFetch || selector == kNumberOf_ODBC_SQLFetchScroll ||
         selector == kNumberOf_ODBC_SQLGetData;
}
