#include "registry/error_handler.h"

// Host variables and methods are not reachable yet: until they are, an error handler is never
// registered (errorMethodID stays 0), so this is not called.
void RunErrorHandler(int32_t /*methodID*/, int32_t /*code*/, const char* /*message*/) {}
