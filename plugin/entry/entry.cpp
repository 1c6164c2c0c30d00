// The plug-in's only export, and the dispatcher behind it.
#include <cstdint>
#include <cstring>
#include <new>

#include "entry/command_table.h"
#include "errors/error_codes.h"
#include "errors/error_reporter.h"
#include "errors/last_error.h"
#include "hostapi/handles.h"
#include "hostapi/hostcall.h"
#include "hostapi/odbc.h"
#include "registry/environment.h"
#include "registry/row_set_epoch.h"

namespace {

// The initialisation record is made of pointer-sized words: the fourth holds the host's
// callback, the fifth receives 1632.
constexpr std::size_t kInitCallbackWord = 3;
constexpr std::size_t kInitAnswerWord = 4;

void PluginMain(int32_t selector, PluginBlock* block) {
  if (static_cast<uint32_t>(selector) + 1u > 60u) return;
  if (selector == -1) {
    Environment::GetEnvironment().InitEnvironment();
    return;
  }
  if (selector == 0) return;
  if (CommandFunction command = FindCommand(selector)) command(block);
}

// Ends a command cut short by an exception: it unlocks what it locked and reports the failure
// like any command (a failed allocation is 11007). No error is left pending for the next
// command, and the result slot holds an answer.
void EndInterruptedCommand(int32_t selector, PluginBlock* block, std::size_t locksBefore,
                           bool outOfMemory) {
  UnlockHandlesAbove(locksBefore);
  if (selector < 1 || selector > kCommandCount) return;
  if (outOfMemory) RaisePluginError(kErrMemory);
  TriggerError(block, SQL_ERROR);
}

}  // namespace

// The one symbol the module exports: a DLL names its exports, other builds hide everything else.
#ifdef _WIN32
#define ZORVAN_EXPORT __declspec(dllexport)
#else
#define ZORVAN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZORVAN_EXPORT void ZorvanPack(int32_t selector, void* parameters, void* data,
                                         void* result) {
  // Nothing may unwind into the host: a command that throws ends here.
  PluginBlock block{static_cast<void**>(parameters), static_cast<int32_t*>(result), data};
  // Spans the error handler's run and an interrupted command's end.
  const CommandSpan span(KeepsRowSetSizes(selector));
  const std::size_t locksBefore = LockedHandleCount();
  try {
    if ((selector == -200 || selector == -1) && parameters != nullptr) {
      auto* words = static_cast<unsigned char*>(parameters);
      HostCallback callback = nullptr;
      std::memcpy(&callback, words + kInitCallbackWord * sizeof(intptr_t), sizeof callback);
      gCallZorvan = callback;
      const intptr_t answer = kInitAnswer;
      std::memcpy(words + kInitAnswerWord * sizeof(intptr_t), &answer, sizeof answer);
    }
    PluginMain(selector, &block);
    return;
  } catch (const std::bad_alloc&) {
    try {
      EndInterruptedCommand(selector, &block, locksBefore, true);
    } catch (...) {
    }
  } catch (...) {
    try {
      EndInterruptedCommand(selector, &block, locksBefore, false);
    } catch (...) {
    }
  }
}
