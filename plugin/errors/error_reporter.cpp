#include "errors/error_reporter.h"

#include <cstring>

#include "errors/last_error.h"
#include "hostapi/convert.h"
#include "hostapi/hostcall.h"
#include "hostapi/methods.h"
#include "hostapi/odbc.h"
#include "hostapi/params.h"
#include "hostapi/variables.h"

namespace {

int32_t gErrorMethodID = 0;
bool gHandlerRunning = false;

}  // namespace

int32_t ErrorMethodID() { return gErrorMethodID; }

void SetErrorMethodID(int32_t methodID) { gErrorMethodID = methodID; }

bool RunErrorHandler(int32_t methodID, int32_t code, const char* message) {
  if (message == nullptr) message = "";
  PA_Variable arguments[2];
  arguments[0] = PA_CreateVariable(kindLongint, 0);
  PA_SetLongintVariable(&arguments[0], code);
  arguments[1] = PA_CreateVariable(kindString, 255);
  // The handler's string carries the byte length of its message in its size field.
  PA_SetStringArgument(&arguments[1], message);
  // Neither argument holds a handle, so nothing of theirs is left to free.
  PA_Variable result = PA_ExecuteMethodByID(methodID, arguments, 2);
  const bool ran = sErrorCode == 0;
  // The result is not used, but what it holds is ours now: a text or picture it returns is a
  // handle that nobody else releases.
  if (result.kind != kindUndefined) PA_ClearVariable(&result);
  return ran;
}

void TriggerError(PluginBlock* block, int32_t rc) {
  const int32_t pendingCode = LastErrorCode();
  char pendingText[256];
  std::strncpy(pendingText, LastErrorText(), sizeof pendingText - 1);
  pendingText[sizeof pendingText - 1] = '\0';
  PA_ReturnLong(block, pendingCode != 0 ? pendingCode : rc);
  // Cleared before the error is reported: the commands the handler runs start with nothing
  // pending and report only what they raise themselves.
  ClearLastError();
  if (rc != SQL_ERROR && pendingCode == 0) return;
  // A command that the handler runs reports through its result alone. Running the handler again
  // from inside it would nest without end for a handler whose own command always fails (the
  // host has no depth limit), and an alert would interrupt the handler.
  if (gHandlerRunning) return;
  if (gErrorMethodID > 0) {
    // Reset however the run ends, so that one failed run does not silence every later error.
    struct Running {
      bool& flag;
      explicit Running(bool& f) : flag(f) { flag = true; }
      ~Running() { flag = false; }
    } running(gHandlerRunning);
    if (RunErrorHandler(gErrorMethodID, pendingCode != 0 ? pendingCode : rc, pendingText)) return;
  }
  // No handler, or one the host could not run: a plug-in error must still reach the user.
  if (pendingCode != 0) PA_Alert(pendingText);
}
