// The emulated host: our own implementation of the host's side of the plug-in protocol. It loads
// the built plug-in by path, initialises it as the host does, calls its commands, and answers its
// callbacks. Services live in their own files and register the selectors they answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charset.h"
#include "handle_store.h"
#include "hostapi/records.h"

namespace host {

class VariableStore;
class TableStore;
class MethodRegistry;

using ServiceHandler = std::function<void(HostCallBlock&)>;
// A service as a plain function and the object it serves for: how the host's own services are
// reached, with no std::function between the callback and them.
using ServiceFunction = void (*)(void* context, HostCallBlock& block);
using EntryPoint = void (*)(int32_t selector, void* parameters, void* data, void* result);
using HostCallback = void (*)(int32_t selector, HostCallBlock* block);

// What the result slot holds before a command runs: a command that writes no result leaves it.
constexpr int32_t kResultNotWritten = static_cast<int32_t>(0x5EC0DE5E);
// The host's error code for a request it cannot serve (an unknown handle, a refused size).
constexpr int16_t kHostError = -108;

class EmulatedHost {
 public:
  // The character sets are chosen here and kept for the host's life (see charset.h).
  explicit EmulatedHost(Charsets charsets = Charsets::kClassic);
  ~EmulatedHost();
  EmulatedHost(const EmulatedHost&) = delete;
  EmulatedHost& operator=(const EmulatedHost&) = delete;

  // The host that answers callbacks now; one exists at a time.
  static EmulatedHost& Current();
  // True while the plug-in's code runs (inside the entry point, outside the host's callbacks): a
  // test's allocation hook tells the plug-in's allocations from the host's by it.
  static bool InPlugin();
  // The callback entry handed to the plug-in.
  static void Callback(int32_t selector, HostCallBlock* block);

  // Loads the plug-in module; false (with the reason in LoadError) when dlopen fails.
  bool Load(const std::string& modulePath);
  void Unload();
  const std::string& LoadError() const { return loadError_; }
  // For unit tests that link the plug-in's objects: call this entry instead of a loaded module.
  void UseEntryPoint(EntryPoint entry) { entry_ = entry; }

  // Sends an initialisation selector (-1 or -200) with the callback entry the plug-in is to call:
  // the host's own, or (for a benchmark's lean host) one that calls the services alone. Returns
  // the word the plug-in answered with.
  intptr_t Initialise(int32_t selector = -1, HostCallback callback = &EmulatedHost::Callback);
  // Calls the entry point with a parameter list; returns the result slot afterwards.
  int32_t Invoke(int32_t selector, void** parameters);
  // The same from a thread other than the one that runs the host's commands, while a command may
  // be running there: for the one call ODBC allows so, a cancel. The host serves one thread: this
  // call touches none of its bookkeeping, and every callback the plug-in makes during it is
  // refused with the host's error, and counted.
  int32_t InvokeFromAnotherThread(int32_t selector, void** parameters);
  std::size_t CallbacksFromAnotherThread() const { return callbacksFromAnotherThread_.load(); }

  void Register(int32_t selector, ServiceHandler handler);
  void Register(int32_t selector, ServiceFunction function, void* context);
  // An object's member function as the service: Register<&Store::Read>(selector, this).
  template <auto Serve, typename T>
  void Register(int32_t selector, T* object) {
    Register(selector, [](void* o, HostCallBlock& b) { (static_cast<T*>(o)->*Serve)(b); }, object);
  }
  // The service that answers a selector now (empty for none), for tests that wrap it.
  ServiceHandler Service(int32_t selector) const;
  // The same as its plain function and object (a null function for none), for another callback.
  std::pair<ServiceFunction, void*> ServiceFunctionOf(int32_t selector) const {
    const ServiceSlot* slot = Slot(selector);
    if (slot == nullptr) return {nullptr, nullptr};
    return {slot->function, slot->context};
  }

  HandleStore& Handles() { return handles_; }
  VariableStore& Variables() { return *variables_; }
  TableStore& Tables() { return *tables_; }
  MethodRegistry& Methods() { return *methods_; }

  // Alerts the plug-in showed, in UTF-8. Tools also echo them on standard error.
  const std::vector<std::string>& Alerts() const { return alerts_; }
  void ClearAlerts() { alerts_.clear(); }
  void EchoAlerts(bool echo) { echoAlerts_ = echo; }

  // Every selector the plug-in sent, in order (tests look for unexpected or missing calls).
  const std::vector<int32_t>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Off for long runs (the tool, the benchmarks): the log grows by every call the plug-in makes.
  void RecordCalls(bool record) { recordCalls_ = record; }
  // Selectors that no service answers.
  const std::vector<int32_t>& UnknownSelectors() const { return unknown_; }
  // How many calls of a selector the plug-in has made since the host began (kept whether or not
  // calls are recorded, for the benchmarks' counts; 0 for a selector out of the services' range).
  std::size_t CallsOf(int32_t selector) const;

  // A service that throws is a fault of this host, not the plug-in's: the exception stops at the
  // callback (the plug-in sees the host's error code), is kept here, and Invoke rethrows it once
  // the command has returned, so that the test fails loudly. Fixtures expect none.
  const std::vector<std::string>& ServiceFailures() const { return serviceFailures_; }
  void ClearServiceFailures() { serviceFailures_.clear(); }
  // Test control: let what services throw pass into the plug-in instead, as an exception inside a
  // command would, to see how the plug-in survives it.
  void PassServiceExceptions(bool pass) { passExceptions_ = pass; }

  Charsets CharacterSets() const { return charsets_; }
  // What the plug-in asked of the host during the last Invoke, the commands its methods ran
  // included: for checks after every command (a fuzzer's, a sweep's).
  struct CommandCounters {
    std::size_t calls = 0;           // host calls of every selector
    std::size_t memoryRequests = 0;  // new blocks, resizes and new texts asked for
    std::size_t refused = 0;         // of those, refused by RefuseMemoryRequest
    std::size_t unknownSelectors = 0;
    std::size_t serviceFailures = 0;
    std::size_t staleUses = 0;       // requests that named a released or unknown handle
  };
  const CommandCounters& LastCommand() const { return lastCommand_; }
  // Test controls over the plug-in's memory requests (a new block, a change of a block's size, a
  // new text): one count of them over the host's life, and a refusal or a throw aimed at one of
  // them by its number from now (1 for the next). The host's own makers (values, arrays, pointer
  // records) ask nothing of it, so a test can still build its values.
  std::size_t MemoryRequests() const { return memoryRequests_; }
  enum class Refuse { kOnly, kOnward };
  // The n-th request from now is answered with the host's error, alone or with every later one;
  // 0 refuses none.
  void RefuseMemoryRequest(std::size_t n, Refuse which = Refuse::kOnly);
  // The n-th request from now throws into the plug-in instead, as an allocation inside a command
  // may: std::bad_alloc, or a std::runtime_error. 0: none.
  void ThrowAtMemoryRequest(std::size_t n, bool outOfMemory);
  // Back to a fresh host without unloading the plug-in: no variables, tables, methods, alerts or
  // logs, test controls off, interpreted mode. For runs of many programs in one process; the
  // plug-in's own state is the caller's to end (its connections, its error handler).
  void Reset();

  // Host strings and texts, made from and read into UTF-8 for tests and tools.
  static void WriteHostString(const std::string& utf8, uint8_t* area256);
  static std::string ReadHostString(const uint8_t* area);
  PA_Handle NewText(const std::string& utf8);
  std::string TextOf(PA_Handle text) const;

 private:
  void Dispatch(int32_t selector, HostCallBlock& block);
  void RegisterCoreServices();
  void HandleService(HostCallBlock& block);
  void TextService(HostCallBlock& block);
  void AlertService(HostCallBlock& block);
  void CleanTextOut(HostCallBlock& block, PA_Handle handle);
  void Utf8TextIn(HostCallBlock& block, const std::string& bytes);
  // Whether the memory request that the callback being served makes is refused.
  bool Refused() const { return refuseCurrent_; }
  // Counts a memory request of the plug-in and decides its fate; throws when it is the one aimed
  // at.
  void TakeMemoryRequest();
  // A new block, a resize or a new text.
  static bool IsMemoryRequest(int32_t selector, const HostCallBlock& block) {
    if (selector == kSelHandle) return block.param1 == kHandleNew || block.param1 == kHandleSetSize;
    return selector == kSelText && block.param2 == 0 &&
           (block.param1 == kTextFromAnsi || block.param1 == kTextCopyIn);
  }

  Charsets charsets_;
  HandleStore handles_;
  // Declared after the handles: the values they hold are released before the handle store goes.
  std::unique_ptr<VariableStore> variables_;
  std::unique_ptr<TableStore> tables_;
  std::unique_ptr<MethodRegistry> methods_;
  // Every selector the host answers is a small negative number: its service sits at -selector.
  static constexpr int32_t kServiceSlots = 1024;
  struct ServiceSlot {
    ServiceFunction function = nullptr;  // null: no service
    void* context = nullptr;
    ServiceHandler handler;  // a service given as a std::function (tests wrap services so)
  };
  static void CallHandler(void* handler, HostCallBlock& block);
  ServiceSlot* Slot(int32_t selector) {
    if (selector > 0 || selector <= -kServiceSlots) return nullptr;
    return &services_[static_cast<std::size_t>(-selector)];
  }
  const ServiceSlot* Slot(int32_t selector) const { return const_cast<EmulatedHost*>(this)->Slot(selector); }
  std::vector<ServiceSlot> services_ = std::vector<ServiceSlot>(kServiceSlots);
  std::vector<std::size_t> callsOf_ = std::vector<std::size_t>(kServiceSlots);
  std::vector<std::string> alerts_;
  std::atomic<std::size_t> callbacksFromAnotherThread_{0};
  std::vector<int32_t> calls_;
  std::vector<int32_t> unknown_;
  std::vector<std::string> serviceFailures_;
  bool recordCalls_ = true;
  bool passExceptions_ = false;
  bool echoAlerts_ = false;
  std::size_t totalCalls_ = 0;
  std::size_t memoryRequests_ = 0;
  std::size_t refusedRequests_ = 0;
  // Request numbers on memoryRequests_'s count; 0 for none.
  std::size_t refuseAt_ = 0;
  bool refuseOnward_ = false;
  bool refuseCurrent_ = false;
  std::size_t throwAt_ = 0;
  bool throwOutOfMemory_ = false;
  CommandCounters lastCommand_;
  void* module_ = nullptr;
  EntryPoint entry_ = nullptr;
  std::string loadError_;
};

}  // namespace host
