// Host methods: looked up by name, run with parameters in a call block of
// (count + 1) PA_Variable records whose record 0 receives the result.
#include "hostapi/methods.h"

#include <cstring>

#include "hostapi/convert.h"
#include "hostapi/handles.h"
#include "hostapi/hostcall.h"

namespace {

constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(PA_Variable));

}  // namespace

namespace {

// Asks the host for the ID of the method whose host name the call record holds.
int32_t LookUpMethod(HostCallBlock& block) {
  CallHost(kSelMethodID, block);
  sErrorCode = block.error;
  return static_cast<int32_t>(block.param1);  // the low 32 bits
}

HostCallBlock MethodIDCall() {
  HostCallBlock block = NewCallBlock();
  block.param1 = -1;
  block.error = 0;
  return block;
}

}  // namespace

int32_t PA_GetMethodID(const char* name) {
  HostCallBlock block = MethodIDCall();
  // Always converted, whether or not the database runs compiled.
  FromUserString(name != nullptr ? name : "", block.name);
  return LookUpMethod(block);
}

int32_t PA_GetMethodIDByHostName(const uint8_t* hostName) {
  HostCallBlock block = MethodIDCall();
  const uint8_t length = hostName != nullptr ? hostName[0] : 0;
  block.name[0] = length;
  if (length > 0) std::memcpy(block.name + 1, hostName + 1, length);
  return LookUpMethod(block);
}

PA_Variable PA_ExecuteMethodByID(int32_t methodID, const PA_Variable* parameters, int16_t count) {
  // kindUndefined with bytes 2 to 9 cleared (the whole record is: nothing else reads it).
  PA_Variable result{};
  result.kind = kindUndefined;
  // A negative count, or parameters missing for a positive one, names no call that can be made.
  // Every road that does not run the method leaves kMethodNotRun, so the caller can tell.
  sErrorCode = kMethodNotRun;
  if (count < 0 || (count > 0 && parameters == nullptr)) return result;

  PA_Handle call = PA_NewHandle((count + 1) * kRecordSize);
  if (call == nullptr) {
    sErrorCode = kMethodNotRun;
    return result;
  }
  char* records = PA_LockHandle(call);
  if (records == nullptr) {
    // A block that cannot be filled would hand the method garbage: do not run it.
    PA_UnlockHandle(call);
    PA_DisposeHandle(call);
    sErrorCode = kMethodNotRun;
    return result;
  }
  std::memcpy(records, &result, sizeof result);
  if (count > 0)
    std::memcpy(records + kRecordSize, parameters, static_cast<std::size_t>(count) * sizeof result);
  PA_UnlockHandle(call);

  HostCallBlock block = NewCallBlock();
  block.handle = reinterpret_cast<intptr_t>(call);
  block.error = 0;
  block.param1 = methodID;
  block.param2 = count;
  CallHost(kSelExecuteMethod, block);
  const int16_t methodError = block.error;

  // The method may have run plug-in commands meanwhile: the block is looked up afresh.
  records = PA_LockHandle(call);
  if (records != nullptr) std::memcpy(&result, records, sizeof result);
  PA_UnlockHandle(call);
  PA_DisposeHandle(call);
  sErrorCode = methodError;
  return result;
}
