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
  PA_ReturnLong(block, pendingCode != 0 ? pendingCode : rc);
  if (rc != SQL_ERROR && pendingCode == 0) {
    ClearLastError();
    return;
  }
  if (errorMethodID > 0) {
    RunErrorHandler(errorMethodID, pendingCode != 0 ? pendingCode : rc, lastErrorText);
  } else if (pendingCode != 0) {
    PA_Alert(lastErrorText);
  }
  ClearLastError();
}
