#include "method_registry.h"

#include <cstring>

#include "charset.h"

namespace host {
namespace {

constexpr std::size_t kRecordSize = sizeof(PA_Variable);

}  // namespace

MethodRegistry::MethodRegistry(EmulatedHost& host) : host_(host) {
  host_.Register<&MethodRegistry::MethodID>(kSelMethodID, this);
  host_.Register<&MethodRegistry::Execute>(kSelExecuteMethod, this);
}

int32_t MethodRegistry::Add(const std::string& name, Method method) {
  const std::string key = Utf8ToHost(name);
  auto it = byName_.find(key);
  if (it != byName_.end()) {
    it->second.method = std::move(method);
    return it->second.id;
  }
  const int32_t id = nextID_++;
  byName_.emplace(key, Entry{id, name, std::move(method)});
  return id;
}

void MethodRegistry::Remove(const std::string& name) { byName_.erase(Utf8ToHost(name)); }

void MethodRegistry::Clear() {
  byName_.clear();
  nextID_ = 1;
  calls_.clear();
  lookups_.clear();
  deepest_ = 0;
  depthLimit_ = 16;
}

int32_t MethodRegistry::IdOf(const std::string& name) const {
  auto it = byName_.find(Utf8ToHost(name));
  return it == byName_.end() ? 0 : it->second.id;
}

const MethodRegistry::Entry* MethodRegistry::ById(int32_t id) const {
  for (const auto& entry : byName_)
    if (entry.second.id == id) return &entry.second;
  return nullptr;
}

void MethodRegistry::MethodID(HostCallBlock& b) {
  const std::string name(reinterpret_cast<const char*>(b.name + 1), b.name[0]);
  lookups_.push_back(name);
  auto it = byName_.find(name);
  // An unknown name: the host writes nothing, so the caller's preset stays.
  if (it != byName_.end()) b.param1 = it->second.id;
  b.error = 0;
}

void MethodRegistry::Execute(HostCallBlock& b) {
  MethodCallSeen seen;
  seen.methodID = static_cast<int32_t>(b.param1);
  seen.count = static_cast<int32_t>(b.param2);
  seen.depth = depth_ + 1;
  auto call = reinterpret_cast<PA_Handle>(b.handle);
  HandleStore& handles = host_.Handles();
  seen.blockSize = handles.Size(call);
  const Entry* entry = ById(seen.methodID);
  if (entry != nullptr) seen.name = entry->name;

  const bool blockFits = seen.count >= 0 && seen.blockSize >= 0 &&
                         static_cast<std::size_t>(seen.blockSize) >=
                             (static_cast<std::size_t>(seen.count) + 1) * kRecordSize;
  if (entry == nullptr || !blockFits || seen.depth > depthLimit_) {
    calls_.push_back(seen);
    b.error = kHostError;
    return;
  }
  for (int32_t i = 1; i <= seen.count; ++i) {
    PA_Variable parameter;
    std::memcpy(&parameter, *call + i * kRecordSize, kRecordSize);
    seen.parameters.push_back(parameter);
  }
  seen.ran = true;
  // Logged before the method runs, so that nested calls follow the one that made them. The
  // method gets its own copy: nested calls grow the log, which may move its elements.
  const std::vector<PA_Variable> parameters = seen.parameters;
  calls_.push_back(std::move(seen));

  // The method may be replaced or removed while it runs (it may call anything): run a copy.
  Method method = entry->method;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{++depth_};
  if (depth_ > deepest_) deepest_ = depth_;
  const PA_Variable result = method(parameters);

  // The plug-in's own calls meanwhile may have moved the block: look it up again.
  if (handles.IsLive(call) && static_cast<std::size_t>(handles.Size(call)) >= kRecordSize) {
    std::memcpy(*call, &result, kRecordSize);
    b.error = 0;
  } else {
    b.error = kHostError;
  }
}

}  // namespace host
