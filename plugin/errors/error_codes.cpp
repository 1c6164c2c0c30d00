/*
 * Maps plug-in error codes to string literals, which callers may keep and must not free.
 */
#include "errors/error_codes.h"

const char* PluginErrorMessage(int32_t code) {
  switch (code) {
    case kErrBadID: return "Bad Statement/Connection ID";
    case kErrNoDescHandle: return "Impossible to retrieve DESC handle";
    // Raised after a std::bad_alloc too; handing back a literal needs no further memory.
    case kErrMemory: return "memory allocation failure";
    case kErrExpectingVariable: return "Zorvan was expecting a variable";
    case kErrUndeclaredVariable: return "This variable is not declared";
    case kErrBadPointer: return "The pointer is a bad reference";
    case kErrIndicatorKind: return "Indicators should be longint or arrays of longint";
    case kErrParamType: return "The param type should be input/output/Input-Output";
    case kErrNoEnvironment: return "Failed to retrieve environment handle";
    case kErrValueDoesNotFit: return "The value does not fit its binding";
    case kErrTooManyRows: return "More rows than a bound array holds";
    case kErrNumberOutOfRange: return "A number does not fit its ODBC argument";
    // Also covers an attribute that accepts only zero when given another value.
    case kErrUnsupportedAttribute: return "The plug-in does not support this attribute";
    // RaisePluginError turns this null into an empty text, so the code is still pending.
    default: return nullptr;
  }
}
