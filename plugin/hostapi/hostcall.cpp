/*
 * Defines the statics shared by the bridge and passes each call record to the host callback once
 * one is set.
 */
#include "hostapi/hostcall.h"

HostCallback gCallZorvan = nullptr;
int16_t sErrorCode = 0;
int32_t sUserStringKind = 0;
#ifdef __APPLE__
int32_t sUserCharSet = 0;
#else
int32_t sUserCharSet = 1;
#endif

void CallHost(int32_t selector, HostCallBlock& block) {
  if (gCallZorvan != nullptr) gCallZorvan(selector, &block);
}

void PA_UseCStrings() { sUserStringKind = 0; }
void PA_UseAnsiCharacters() { sUserCharSet = 1; }
