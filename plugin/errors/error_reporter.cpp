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
  // The result is unused but ours: a text or picture in it is a handle nobody else releases.
  if (result.kind != kindUndefined) PA_ClearVariable(&result);
  return ran;
}

namespace {

// The rest of TriggerError, kept out of line so that a command with nothing to report sets up
// none of its frame.
[[gnu::noinline]] void ReportPending(PluginBlock* block, int32_t rc) {
  const int32_t pendingCode = LastErrorCode();
  // Kept apart, its terminator with it: the text is cleared before the handler runs.
  char pendingText[256];
  const char* const text = LastErrorText();
  const std::size_t length = strnlen(text, sizeof pendingText - 1);
  std::memcpy(pendingText, text, length);
  pendingText[length] = '\0';
  PA_ReturnLong(block, pendingCode != 0 ? pendingCode : rc);
  // Cleared first, so the handler's commands report only what they raise themselves.
  ClearLastError();
  // The handler's commands report through their results alone. A handler whose own command
  // always fails would otherwise nest without end (the host has no depth limit). An alert would
  // interrupt the handler.
  if (gHandlerRunning) return;
  if (gErrorMethodID > 0) {
    // Reset however the run ends: one failed run must not silence every later error.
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

}  // namespace

void TriggerError(PluginBlock* block, int32_t rc) {
  // Nothing to report and nothing to clear: most commands end here.
  if (rc != SQL_ERROR && !ErrorPending()) return PA_ReturnLong(block, rc);
  ReportPending(block, rc);
}
