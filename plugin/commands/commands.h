// The command functions. Each reads its own parameters from the block, does its work and (with
// three exceptions) reports through TriggerError; none returns anything to the dispatcher.
#pragma once

#include "commands/command_list.h"
#include "hostapi/records.h"

#define ZORVAN_DECLARE_COMMAND(selector, function) void function(PluginBlock* block);
ZORVAN_COMMANDS(ZORVAN_DECLARE_COMMAND)
#undef ZORVAN_DECLARE_COMMAND
