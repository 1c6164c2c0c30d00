// The plug-in's own error codes and their fixed messages, shown or passed exactly as written.
#pragma once

#include <cstdint>

enum PluginError : int32_t {
  kErrBadID = 11003,
  kErrNoDescHandle = 11005,
  kErrMemory = 11007,
  kErrExpectingVariable = 11008,
  kErrUndeclaredVariable = 11010,
  kErrBadPointer = 11011,
  kErrIndicatorKind = 11013,
  kErrParamType = 11015,
  kErrNoEnvironment = 11016,
  kErrValueDoesNotFit = 11017,
  kErrTooManyRows = 11018,
  kErrNumberOutOfRange = 11019,
  kErrUnsupportedAttribute = 11020,
};

// The message of a code above; null for any other number.
const char* PluginErrorMessage(int32_t code);
