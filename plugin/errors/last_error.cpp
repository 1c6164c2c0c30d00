#include "errors/last_error.h"

#include <cstring>

#include "errors/error_codes.h"

namespace {

struct Pending {
  int32_t code = 0;
  char text[256] = {0};
};

// Constant-initialised: no command can run before it is ready.
Pending gPending;

}  // namespace

void RaisePluginError(int32_t code, const char* message) {
  if (gPending.code != 0 || gPending.text[0] != '\0') return;
  gPending.code = code;
  if (message == nullptr) message = "";
  std::strncpy(gPending.text, message, sizeof gPending.text - 1);
  gPending.text[sizeof gPending.text - 1] = '\0';
}

void RaisePluginError(int32_t code) { RaisePluginError(code, PluginErrorMessage(code)); }

int32_t LastErrorCode() { return gPending.code; }

const char* LastErrorText() { return gPending.text; }

void ClearLastError() {
  gPending.code = 0;
  gPending.text[0] = '\0';
}
