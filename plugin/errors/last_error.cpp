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
  if (ErrorPending()) return;
  gPending.code = code;
  if (message == nullptr) message = "";
  // The message and its terminator only: the bytes after it are never read.
  const std::size_t length = strnlen(message, sizeof gPending.text - 1);
  std::memcpy(gPending.text, message, length);
  gPending.text[length] = '\0';
}

void RaisePluginError(int32_t code) { RaisePluginError(code, PluginErrorMessage(code)); }

bool ErrorPending() { return gPending.code != 0 || gPending.text[0] != '\0'; }

int32_t LastErrorCode() { return gPending.code; }

const char* LastErrorText() { return gPending.text; }

void ClearLastError() {
  gPending.code = 0;
  gPending.text[0] = '\0';
}
