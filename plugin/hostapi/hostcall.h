// The one road to the host: the callback handed over at initialisation, and the bridge statics.
#pragma once

#include <cstdint>

#include "hostapi/records.h"

using HostCallback = void (*)(int32_t selector, HostCallBlock* block);

// The host's callback entry; set by the initialisation selectors and never cleared.
extern HostCallback gCallZorvan;

// The host's error code of the bridge's last host call (see each operation for when it is kept).
extern int16_t sErrorCode;

// Form of strings on the plug-in's side: 0 NUL-terminated, 1 length-prefixed.
extern int32_t sUserStringKind;
// Character set on the plug-in's side: 0 the host's own, 1 ANSI. A Mac build starts with 0, every
// other build (Windows, Linux) with 1.
extern int32_t sUserCharSet;

// A fresh, zero-filled call record, for services whose callers rely on a field the host leaves
// alone reading as 0 (fields, methods). The variable, handle, text and run-time flag services take
// an uncleared record (`HostCallBlock block;`) and set the fields their selector takes. They run
// at every value moved, where clearing 428 bytes a call showed in the profile.
inline HostCallBlock NewCallBlock() { return HostCallBlock{}; }

// Calls the host. Without a callback (no initialisation yet) nothing is called and the record
// keeps what the caller put in it.
void CallHost(int32_t selector, HostCallBlock& block);

void PA_UseCStrings();
void PA_UseAnsiCharacters();
