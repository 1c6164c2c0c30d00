// The host's methods: named callables that tests and tools register, looked up by name (-508) and
// run with the parameters of a method call block (-118). A method may itself call plug-in
// commands (through EmulatedHost::Invoke or a CommandCall): it runs inside the plug-in command
// that asked for it, as the host's methods do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "hostapi/records.h"

namespace host {

// A method receives copies of records 1 to count of the call block and returns what the host
// leaves in record 0, the method's result (UndefinedValue() for none). Handles in the parameters
// belong to the caller: a method that wants to keep a value copies what the handles hold.
using Method = std::function<PA_Variable(const std::vector<PA_Variable>& parameters)>;

// One method call as the host received it.
struct MethodCallSeen {
  int32_t methodID = 0;
  std::string name;             // UTF-8; empty for an ID that names no method
  int32_t count = 0;            // offset 276
  int32_t blockSize = 0;        // the call block's handle size
  int depth = 0;                // 1 for a call from a command the host invoked, 2 when nested once, ...
  bool ran = false;             // false when the host refused the call
  std::vector<PA_Variable> parameters;  // copies; see Method about their handles
};

class MethodRegistry {
 public:
  // Registers the method-ID (-508) and execute-method (-118) selectors.
  explicit MethodRegistry(EmulatedHost& host);
  MethodRegistry(const MethodRegistry&) = delete;
  MethodRegistry& operator=(const MethodRegistry&) = delete;

  // Adds (or replaces) a method; returns its ID. IDs count from 1 in registration order, and a
  // replaced method keeps its ID. Names are UTF-8, compared in the host's bytes.
  int32_t Add(const std::string& name, Method method);
  // The method no longer exists: -508 leaves the preset -1 for its name and -118 refuses its ID.
  void Remove(const std::string& name);
  // No method, no log; IDs count from 1 again. Not while a method runs.
  void Clear();
  // The method's ID, or 0 when none has the name.
  int32_t IdOf(const std::string& name) const;

  const std::vector<MethodCallSeen>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Names the plug-in asked about with -508, in the host's bytes, in order.
  const std::vector<std::string>& Lookups() const { return lookups_; }

  // The depth of method calls now running, and the deepest seen.
  int Depth() const { return depth_; }
  int DeepestDepth() const { return deepest_; }
  // A call nested deeper than this is refused (error -108, record 0 untouched), so that a run of
  // calls without end fails a test instead of overflowing the stack. Default 16.
  void SetDepthLimit(int limit) { depthLimit_ = limit; }

 private:
  struct Entry {
    int32_t id;
    std::string name;  // UTF-8
    Method method;
  };
  void MethodID(HostCallBlock& b);
  void Execute(HostCallBlock& b);
  const Entry* ById(int32_t id) const;

  EmulatedHost& host_;
  std::map<std::string, Entry> byName_;  // key: the name in the host's bytes
  int32_t nextID_ = 1;
  std::vector<MethodCallSeen> calls_;
  std::vector<std::string> lookups_;
  int depth_ = 0;
  int deepest_ = 0;
  int depthLimit_ = 16;
};

}  // namespace host
