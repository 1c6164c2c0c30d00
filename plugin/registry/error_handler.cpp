#include "registry/error_handler.h"

#include "hostapi/methods.h"
#include "hostapi/variables.h"

void RunErrorHandler(int32_t methodID, int32_t code, const char* message) {
  if (message == nullptr) message = "";
  PA_Variable arguments[2];
  arguments[0] = PA_CreateVariable(kindLongint, 0);
  PA_SetLongintVariable(&arguments[0], code);
  arguments[1] = PA_CreateVariable(kindString, 255);
  PA_SetStringVariable(&arguments[1], message);
  // Part 2.2 gives the handler's string the byte length of its text in the 16-bit field at offset
  // 2 (PA_SetStringVariable records 256 there).
  arguments[1].u.string.size = static_cast<int16_t>(arguments[1].u.string.chars[0]);
  // The method's result is not used. Neither argument holds a handle, so nothing is left to free.
  PA_ExecuteMethodByID(methodID, arguments, 2);
}
