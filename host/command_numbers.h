// The host's command numbers by name (host::kODBC_SQLConnect is 14), from the plug-in's own table,
// so that tests and tools say which command they call.
#pragma once

#include <cstdint>

#include "commands/command_list.h"

namespace host {

#define ZORVAN_COMMAND_NUMBER(selector, function) constexpr int32_t k##function = selector;
ZORVAN_COMMANDS(ZORVAN_COMMAND_NUMBER)
#undef ZORVAN_COMMAND_NUMBER

}  // namespace host
