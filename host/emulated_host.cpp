/*
 * Stands in for the host around one plug-in: Load opens the module, Initialise hands it a
 * callback, and Invoke runs its commands. Requests the plug-in makes meanwhile come back through
 * the static Callback, which finds the host in gCurrent, applies the test controls and lets
 * Dispatch look up the service by selector. The handle, text and alert services are answered here,
 * on blocks held by the handle store. Counters and logs grow along the way, and Invoke reports a
 * command's share of them as differences.
 */
#include "emulated_host.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "method_registry.h"
#include "table_store.h"
#include "utf8.h"
#include "variable_store.h"

namespace host {
namespace {

// Callback is a plain function with no context argument, so the host it serves is found here; the
// constructor sets it and the destructor clears it.
EmulatedHost* gCurrent = nullptr;
// Set on a thread while it is inside InvokeFromAnotherThread.
thread_local bool tAnotherThread = false;
// InvokeFromAnotherThread makes no Side, and callbacks during it return before theirs, so such a
// call leaves this flag alone.
bool gInPlugin = false;

// Marks whose code runs now, the plug-in's or the host's, until it goes out of scope.
class Side {
 public:
  // Restoring the earlier value rather than false lets sides nest: Invoke sets true, a callback
  // within it false, and an Invoke made by that callback's service true again, each undone in
  // turn.
  explicit Side(bool plugin) : was_(gInPlugin) { gInPlugin = plugin; }
  ~Side() { gInPlugin = was_; }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

 private:
  bool was_;
};

// The host's texts hold at most this many bytes (characters, in the classic sets).
constexpr int32_t kMaxTextLength = 32000;
// A host string's characters, without its length byte.
constexpr std::size_t kMaxStringLength = 255;

template <typename T>
T* AddressIn(intptr_t value) {
  return reinterpret_cast<T*>(value);
}

}  // namespace

EmulatedHost::EmulatedHost(Charsets charsets) : charsets_(charsets) {
  // Thrown before any global is touched; the destructor does not run for a host that failed here,
  // so the first host stays current.
  if (gCurrent != nullptr) throw std::logic_error("one emulated host at a time");
  gCurrent = this;
  UseHostCharsets(charsets);
  TakeReplacedCharacters();
  RegisterCoreServices();
  // The stores get a reference to a host still being constructed: its handle store and service
  // table exist by now, and the core services are registered.
  variables_ = std::make_unique<VariableStore>(*this);
  tables_ = std::make_unique<TableStore>(*this);
  methods_ = std::make_unique<MethodRegistry>(*this);
}

EmulatedHost::~EmulatedHost() {
  // The module goes first, while gCurrent and the services still stand, so that code the plug-in
  // runs as it is unloaded can still call back. The handle store, a member, outlives the three
  // stores reset below.
  Unload();
  tables_.reset();
  methods_.reset();
  variables_.reset();
  gCurrent = nullptr;
  UseHostCharsets(Charsets::kClassic);
}

bool EmulatedHost::InPlugin() { return gInPlugin; }

EmulatedHost& EmulatedHost::Current() {
  if (gCurrent == nullptr) throw std::logic_error("no emulated host");
  return *gCurrent;
}

inline void EmulatedHost::Dispatch(int32_t selector, HostCallBlock& block) {
  // Counted before the service runs, so a call whose service throws is in the totals too.
  ++totalCalls_;
  if (recordCalls_) calls_.push_back(selector);
  const ServiceSlot* service = Slot(selector);
  // Slots cover selectors 0 down to -1023: -200 sits at index 200, while 5 or -1024 has no slot
  // and is only logged as unknown.
  if (service != nullptr) ++callsOf_[static_cast<std::size_t>(-selector)];
  if (service == nullptr || service->function == nullptr) {
    unknown_.push_back(selector);
    block.error = kHostError;
    return;
  }
  service->function(service->context, block);
}

void EmulatedHost::Callback(int32_t selector, HostCallBlock* block) {
  EmulatedHost* const current = gCurrent;
  if (current == nullptr || block == nullptr) return;
  // Tested before anything else of the host is touched: the counter is atomic, the other
  // bookkeeping is not.
  if (tAnotherThread) {
    ++current->callbacksFromAnotherThread_;
    block->error = kHostError;
    return;
  }
  const Side host(false);
  // Moving unlocked blocks at each call makes an address the plug-in kept without a lock go stale
  // at once, not just occasionally.
  if (current->handles_.MovesOnEveryCall()) current->handles_.MoveUnlocked();
  // A refusal holds for a single callback; without this, one refused request would also fail later
  // handle calls that ask for no memory.
  current->refuseCurrent_ = false;
  // Stands outside the try below, so an exception aimed by ThrowAtMemoryRequest reaches the
  // plug-in whatever passExceptions_ says.
  if (IsMemoryRequest(selector, *block)) current->TakeMemoryRequest();
  if (current->passExceptions_) return current->Dispatch(selector, *block);
  try {
    current->Dispatch(selector, *block);
  } catch (const std::exception& e) {
    // The exception ends here as text; Invoke notices that the list has grown and throws in its
    // turn.
    current->serviceFailures_.push_back("selector " + std::to_string(selector) + ": " + e.what());
    block->error = kHostError;
  } catch (...) {
    current->serviceFailures_.push_back("selector " + std::to_string(selector) + ": unknown exception");
    block->error = kHostError;
  }
}

bool EmulatedHost::Load(const std::string& modulePath) {
  Unload();
  // Keep the driver manager loaded for the life of the process, as it stays in a real host that
  // unloads the plug-in only when it quits. Unloading it with the plug-in would orphan what the
  // drivers still hold, and a fresh load of the plug-in must find the same driver manager.
  static void* const driverManager = dlopen(ZORVAN_DRIVER_MANAGER, RTLD_NOW | RTLD_NODELETE);
  (void)driverManager;
  // RTLD_NOW makes an unresolved symbol fail the load here instead of in the middle of a command.
  module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    // dlerror may return null, from which a std::string must not be made.
    const char* why = dlerror();
    loadError_ = why != nullptr ? why : "dlopen failed";
    return false;
  }
  entry_ = reinterpret_cast<EntryPoint>(dlsym(module_, "ZorvanPack"));
  if (entry_ == nullptr) {
    loadError_ = "the module exports no ZorvanPack";
    Unload();
    return false;
  }
  return true;
}

void EmulatedHost::Unload() {
  // An entry set by UseEntryPoint has no module behind it and is merely forgotten. Calling this
  // twice does no harm.
  if (module_ != nullptr) dlclose(module_);
  module_ = nullptr;
  entry_ = nullptr;
}

intptr_t EmulatedHost::Initialise(int32_t selector, HostCallback callback) {
  // The initialisation record: words 0 to 2 are the host's, word 3 the callback, word 4 the answer.
  intptr_t record[5] = {0, 0, 0, reinterpret_cast<intptr_t>(callback), 0};
  int32_t result = kResultNotWritten;
  if (entry_ != nullptr) {
    const Side plugin(true);
    entry_(selector, record, nullptr, &result);
  }
  // Stays 0 when there is no entry point or the plug-in writes no answer.
  return record[4];
}

int32_t EmulatedHost::Invoke(int32_t selector, void** parameters) {
  int32_t result = kResultNotWritten;
  const std::size_t failures = serviceFailures_.size();
  // The counters run on over the host's life, so a command's share is a difference: 10 calls
  // before and 17 after give 7. When a service invokes another command, the outer Invoke assigns
  // lastCommand_ last and includes the inner one's calls.
  const CommandCounters before{totalCalls_,    memoryRequests_,   refusedRequests_,
                               unknown_.size(), failures,          handles_.StaleUses()};
  if (entry_ != nullptr) {
    const Side plugin(true);
    entry_(selector, parameters, nullptr, &result);
  }
  lastCommand_ = {totalCalls_ - before.calls,
                  memoryRequests_ - before.memoryRequests,
                  refusedRequests_ - before.refused,
                  unknown_.size() - before.unknownSelectors,
                  serviceFailures_.size() - before.serviceFailures,
                  handles_.StaleUses() - before.staleUses};
  // Comes after lastCommand_ is filled in, so the counters can still be read when this throws.
  if (serviceFailures_.size() != failures)
    throw std::runtime_error("a host service failed during command " + std::to_string(selector) +
                             ": " + serviceFailures_.back());
  return result;
}

int32_t EmulatedHost::InvokeFromAnotherThread(int32_t selector, void** parameters) {
  int32_t result = kResultNotWritten;
  // The entry point is read without a lock: the plug-in must stay loaded until this call returns.
  if (entry_ == nullptr) return result;
  tAnotherThread = true;
  entry_(selector, parameters, nullptr, &result);
  tAnotherThread = false;
  return result;
}

void EmulatedHost::RefuseMemoryRequest(std::size_t n, Refuse which) {
  // Turns a distance into an absolute number: after 40 requests, n = 1 gives 41, the number
  // TakeMemoryRequest gives the next one. Numbers begin at 1, so 0 matches none.
  refuseAt_ = n != 0 ? memoryRequests_ + n : 0;
  refuseOnward_ = which == Refuse::kOnward;
}

void EmulatedHost::ThrowAtMemoryRequest(std::size_t n, bool outOfMemory) {
  throwAt_ = n != 0 ? memoryRequests_ + n : 0;
  throwOutOfMemory_ = outOfMemory;
}

void EmulatedHost::TakeMemoryRequest() {
  const std::size_t number = ++memoryRequests_;
  if (number == throwAt_) {
    throwAt_ = 0;  // spent
    // The throw skips Dispatch, which would have counted the call. The call is therefore in the
    // total, but not in calls_ or CallsOf.
    ++totalCalls_;
    if (throwOutOfMemory_) throw std::bad_alloc();
    throw std::runtime_error("thrown by the host's test control");
  }
  // With refuseAt_ at 41, kOnly refuses request 41 alone, kOnward also 42 and later. A throw aimed
  // at the same request wins, and no refusal is counted.
  refuseCurrent_ = refuseAt_ != 0 && (number == refuseAt_ || (refuseOnward_ && number > refuseAt_));
  if (refuseCurrent_) ++refusedRequests_;
}

void EmulatedHost::Reset() {
  // The running totals are left as they are, since Invoke needs only differences and new aims are
  // set relative to the current count. The entry point stays as well.
  ThrowAtMemoryRequest(0, false);
  variables_->Clear();
  tables_->Clear();
  methods_->Clear();
  handles_.RefuseSizesAbove(-1);
  handles_.RefuseResizes(false);
  RefuseMemoryRequest(0);
  alerts_.clear();
  calls_.clear();
  unknown_.clear();
  serviceFailures_.clear();
  passExceptions_ = false;
}

void EmulatedHost::CallHandler(void* handler, HostCallBlock& block) {
  (*static_cast<ServiceHandler*>(handler))(block);
}

void EmulatedHost::Register(int32_t selector, ServiceHandler handler) {
  ServiceSlot* slot = Slot(selector);
  if (slot == nullptr) return;
  slot->handler = std::move(handler);
  // An empty handler leaves a null function, which Dispatch treats as no service: registering one
  // removes the service.
  slot->function = slot->handler ? &CallHandler : nullptr;
  // Points into the slot itself, which works because services_ gets its full size at construction
  // and is not resized.
  slot->context = &slot->handler;
}

void EmulatedHost::Register(int32_t selector, ServiceFunction function, void* context) {
  ServiceSlot* slot = Slot(selector);
  if (slot == nullptr) return;
  // Drops an earlier std::function with all it captured. The new context is a bare pointer and
  // must outlive the registration.
  slot->handler = nullptr;
  slot->function = function;
  slot->context = context;
}

ServiceHandler EmulatedHost::Service(int32_t selector) const {
  const ServiceSlot* slot = Slot(selector);
  if (slot == nullptr || slot->function == nullptr) return ServiceHandler();
  // Returns a copy of the handler, not a call through the slot: a wrapper registered in its place
  // would otherwise find itself there and recurse without end.
  if (slot->function == &CallHandler) return slot->handler;
  return [function = slot->function, context = slot->context](HostCallBlock& b) { function(context, b); };
}

std::size_t EmulatedHost::CallsOf(int32_t selector) const {
  if (Slot(selector) == nullptr) return 0;
  return callsOf_[static_cast<std::size_t>(-selector)];
}

void EmulatedHost::RegisterCoreServices() {
  Register<&EmulatedHost::HandleService>(kSelHandle, this);
  Register<&EmulatedHost::TextService>(kSelText, this);
  Register<&EmulatedHost::AlertService>(kSelAlert, this);
}

void EmulatedHost::HandleService(HostCallBlock& b) {
  auto handle = AddressIn<char*>(b.handle);
  const auto size = static_cast<int32_t>(b.param2);
  bool ok = true;
  // Can be true only for a new block or a resize, as Callback clears the flag for other
  // operations. A refused resize leaves the block and its handle as they were.
  if (Refused()) {
    if (b.param1 == kHandleNew) b.handle = 0;
    b.error = kHostError;
    return;
  }
  switch (b.param1) {
    case kHandleNew:
      b.handle = reinterpret_cast<intptr_t>(handles_.New(size));
      ok = b.handle != 0;
      break;
    case kHandleDispose:
      ok = handles_.Dispose(handle);
      break;
    case kHandleSetSize:
      ok = handles_.SetSize(handle, size);
      break;
    case kHandleGetSize: {
      // Size answers -1 for an unknown handle but does not count a stale use, so CheckLive is
      // asked first.
      const int32_t current = handles_.CheckLive(handle) ? handles_.Size(handle) : -1;
      ok = current >= 0;
      b.param2 = ok ? current : 0;
      break;
    }
    case kHandleLock:
      // The address holds until the matching unlock: locks are counted, and MoveUnlocked passes
      // over a block that has one.
      b.param3 = reinterpret_cast<intptr_t>(handles_.Lock(handle));
      ok = b.param3 != 0;
      break;
    case kHandleUnlock:
      ok = handles_.Unlock(handle);
      break;
    default:
      ok = false;
  }
  b.error = ok ? 0 : kHostError;
}

void EmulatedHost::TextService(HostCallBlock& b) {
  const auto op = b.param1;
  if (b.param2 != 0) {
    // A string conversion: source at param3, destination at param4.
    const auto form = b.param2;
    auto* source = AddressIn<const char>(b.param3);
    auto* destination = AddressIn<char>(b.param4);
    // The comparisons rely on the form and operation constants forming unbroken ranges.
    if (source == nullptr || destination == nullptr || form < kFormLtoL || form > kFormZtoZ ||
        op < kTextToAnsi || op > kTextCopyOut) {
      b.error = kHostError;
      return;
    }
    const bool lengthPrefixedIn = form == kFormLtoL || form == kFormLtoZ;
    const bool lengthPrefixedOut = form == kFormLtoL || form == kFormZtoL;
    // The length byte is read unsigned: 200 would otherwise become -56. The source is copied whole
    // before anything is written, so both addresses may be the same.
    std::string text = lengthPrefixedIn
                           ? std::string(source + 1, static_cast<unsigned char>(source[0]))
                           : std::string(source, strnlen(source, kMaxStringLength));
    if (op == kTextToAnsi) text = HostToAnsi(text);
    if (op == kTextFromAnsi) text = AnsiToHost(text);
    if (op == kTextCopyOut) text = WholeHostCharacters(text);
    // Cut after conversion, which can change the length. 255 bytes plus the length byte or final
    // zero need a destination of 256.
    CutHostBytes(text, kMaxStringLength);
    if (lengthPrefixedOut) {
      destination[0] = static_cast<char>(text.size());
      std::memcpy(destination + 1, text.data(), text.size());
    } else {
      std::memcpy(destination, text.data(), text.size());
      destination[text.size()] = '\0';
    }
    b.error = 0;
    return;
  }
  switch (op) {
    case kTextToAnsi:
    case kTextCopyOut: {
      auto handle = AddressIn<char*>(b.handle);
      if (!handles_.CheckLive(handle)) {
        b.param4 = 0;
        b.error = kHostError;
        return;
      }
      const auto size = static_cast<std::size_t>(handles_.Size(handle));
      const bool utf8 = charsets_ == Charsets::kUtf8;
      // Only text bound for ANSI is cleaned; a plain copy hands out the bytes as they are,
      // malformed or not.
      if (op == kTextToAnsi && utf8 && ValidUtf8Prefix(*handle, size) != size)
        return CleanTextOut(b, handle);
      // A null buffer asks for the size alone: param4 is set either way, so a caller can ask,
      // allocate that many bytes and call again.
      if (auto* buffer = AddressIn<char>(b.param3)) {
        if (size > 0) std::memcpy(buffer, *handle, size);
        if (op == kTextToAnsi && !utf8) MacRomanToAnsiInPlace(buffer, size);
      }
      b.param4 = static_cast<intptr_t>(size);
      b.error = 0;
      return;
    }
    case kTextFromAnsi:
    case kTextCopyIn: {
      auto* bytes = AddressIn<const char>(b.param3);
      intptr_t length = b.param4;
      // The upper bound keeps the cast to int32_t for the handle store from wrapping.
      if (bytes == nullptr || length < 0 || length > INT32_MAX) {
        b.handle = 0;
        b.param4 = 0;
        b.error = kHostError;
        return;
      }
      if (Refused()) {
        b.handle = 0;
        b.param4 = 0;
        b.error = kHostError;
        return;
      }
      if (op == kTextFromAnsi && charsets_ == Charsets::kUtf8)
        return Utf8TextIn(b, std::string(bytes, static_cast<std::size_t>(length)));
      // Only converted text is capped: 40000 bytes become 32000, and param4 reports 32000.
      // kTextCopyIn keeps its full length.
      if (op == kTextFromAnsi && length > kMaxTextLength) length = kMaxTextLength;
      // Both sets are single-byte: the text keeps the byte count and converts in its new block.
      const PA_Handle text = handles_.New(static_cast<int32_t>(length));
      if (text != nullptr && length > 0) {
        std::memcpy(*text, bytes, static_cast<std::size_t>(length));
        if (op == kTextFromAnsi) AnsiToMacRomanInPlace(*text, static_cast<std::size_t>(length));
      }
      b.handle = reinterpret_cast<intptr_t>(text);
      b.param4 = text != nullptr ? length : 0;
      b.error = b.handle != 0 ? 0 : kHostError;
      return;
    }
    default:
      b.error = kHostError;
  }
}

// A host text that is no UTF-8 goes out as its well-formed form; counted once, when it is copied.
void EmulatedHost::CleanTextOut(HostCallBlock& b, PA_Handle handle) {
  std::size_t replaced = 0;
  const std::string clean = CleanUtf8(*handle, static_cast<std::size_t>(handles_.Size(handle)), &replaced);
  // The size query does the same cleaning, so the length it reports fits the later copy, provided
  // the text has not changed in between.
  if (auto* buffer = AddressIn<char>(b.param3)) {
    std::memcpy(buffer, clean.data(), clean.size());
    CountReplacedCharacters(replaced);
  }
  b.param4 = static_cast<intptr_t>(clean.size());
  b.error = 0;
}

// A new text from UTF-8 bytes: kept well-formed, and cut at a whole character.
void EmulatedHost::Utf8TextIn(HostCallBlock& b, const std::string& bytes) {
  std::string text = AnsiToHost(bytes);
  // Follows the conversion, which may alter the length. A three-byte character that starts at byte
  // 31999 is dropped whole, leaving 31998 bytes.
  CutUtf8(text, kMaxTextLength);
  const PA_Handle handle = handles_.NewFrom(text);
  b.handle = reinterpret_cast<intptr_t>(handle);
  b.param4 = handle != nullptr ? static_cast<intptr_t>(text.size()) : 0;
  b.error = handle != nullptr ? 0 : kHostError;
}

void EmulatedHost::AlertService(HostCallBlock& b) {
  // Here param1 is the message's address, not an operation. The block's error is not written, with
  // or without a message.
  auto* message = AddressIn<const uint8_t>(b.param1);
  if (message == nullptr) return;
  alerts_.push_back(ReadHostString(message));
  if (echoAlerts_) std::cerr << "[alert] " << alerts_.back() << '\n';
}

void EmulatedHost::WriteHostString(const std::string& utf8, uint8_t* area256) {
  std::string bytes = Utf8ToHost(utf8);
  // The area needs 256 bytes; those past the text keep their old contents, and no zero is added.
  CutHostBytes(bytes, kMaxStringLength);
  area256[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(area256 + 1, bytes.data(), bytes.size());
}

std::string EmulatedHost::ReadHostString(const uint8_t* area) {
  return HostToUtf8(std::string(reinterpret_cast<const char*>(area + 1), area[0]));
}

// Goes straight to the handle store, not through Callback, so it is neither counted nor refused as
// a memory request, and the 32000-byte cap does not apply.
PA_Handle EmulatedHost::NewText(const std::string& utf8) { return handles_.NewFrom(Utf8ToHost(utf8)); }

// An unknown handle reads as empty, just like a text of no bytes.
std::string EmulatedHost::TextOf(PA_Handle text) const { return HostToUtf8(handles_.Bytes(text)); }

}  // namespace host
