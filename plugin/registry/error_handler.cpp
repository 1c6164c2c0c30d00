#include "registry/error_handler.h"

#include "hostapi/methods.h"
#include "hostapi/variables.h"

void RunErrorHandler(int32_t methodID, int32_t code, const char* message) {
  if (message == nullptr) message = "";
  PA_Variable arguments[2];
  arguments[0] = PA_CreateVariable(kindLongint, 0);
  PA_SetLongintVariable(&arguments[0], code);
  arguments[1] = PA_CreateVariable(kindString, 255);
  // The handler's string carries the byte length of its message in its size field.
  PA_SetStringArgument(&arguments[1], message);
  // The method's result is not used. Neither argument holds a handle, so nothing is left to free.
  PA_ExecuteMethodByID(methodID, arguments, 2);
}
