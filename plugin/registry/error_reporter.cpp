// The pending plug-in error of the running command, and the one way every command reports.
#include <cstring>

#include "hostapi/convert.h"
#include "hostapi/params.h"
#include "registry/environment.h"
#include "registry/error_codes.h"
#include "registry/error_handler.h"

void Environment::SetLastError(int32_t code, const char* message) {
  if (lastErrorCode != 0 || lastErrorText[0] != '\0') return;
  lastErrorCode = code;
  if (message == nullptr) message = "";
  std::strncpy(lastErrorText, message, sizeof lastErrorText - 1);
  lastErrorText[sizeof lastErrorText - 1] = '\0';
}

void Environment::SetLastError(int32_t code) { SetLastError(code, PluginErrorMessage(code)); }

void Environment::ClearLastError() {
  lastErrorCode = 0;
  lastErrorText[0] = '\0';
}

void Environment::TriggerError(PluginBlock* block, int32_t rc) {
  const int32_t pendingCode = lastErrorCode;
  char pendingText[sizeof lastErrorText];
  std::memcpy(pendingText, lastErrorText, sizeof pendingText);
  PA_ReturnLong(block, pendingCode != 0 ? pendingCode : rc);
  // The state is cleared before the error is reported, not after: the handler method may run
  // plug-in commands, and each ends with a TriggerError of its own. Were this error still pending,
  // every one of them would report it again and run the handler again, without end. Cleared, they
  // report only what they raise themselves.
  ClearLastError();
  if (rc != SQL_ERROR && pendingCode == 0) return;
  if (errorMethodID > 0) {
    RunErrorHandler(errorMethodID, pendingCode != 0 ? pendingCode : rc, pendingText);
  } else if (pendingCode != 0) {
    PA_Alert(pendingText);
  }
}
