// The dispatcher's table: command number to command function.
#pragma once

#include <cstdint>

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
