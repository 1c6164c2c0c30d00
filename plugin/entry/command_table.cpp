/*
 * Expands the command list into a table searched by position alone, so the list must run from 1 to
 * 59 in order.
 */
#include "entry/command_table.h"

#include "commands/commands.h"

#define ZORVAN_TABLE_ENTRY(selector, function) {selector, #function, &function},
const CommandEntry kCommandTable[kCommandCount] = {ZORVAN_COMMANDS(ZORVAN_TABLE_ENTRY)};
#undef ZORVAN_TABLE_ENTRY

CommandFunction FindCommand(int32_t selector) {
  if (selector < 1 || selector > kCommandCount) return nullptr;
  return kCommandTable[selector - 1].function;
}

