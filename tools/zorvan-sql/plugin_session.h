// The plug-in loaded into the emulated host, and the few things every part of the tool asks of
// it: a command call, a host pointer parameter, and the account of a failed command (the
// plug-in's own error, or the driver's diagnostics read with ODBC_SQLGetDiagRec).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "command_call.h"
#include "emulated_host.h"
#include "pointers.h"

namespace zorvan_sql {

// What ODBC_SQLGetDiagRec takes as the handle type.
enum class HandleKind : int32_t { kEnvironment = 1, kConnection = 2, kStatement = 3 };

class PluginSession {
 public:
  // Loads and initialises the module; throws std::runtime_error when it cannot. Diagnostics and
  // plug-in errors are written to `errors`.
  PluginSession(const std::string& modulePath, std::ostream& errors, bool compiled = false,
                host::Charsets charsets = host::Charsets::kUtf8);
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  host::EmulatedHost& Host() { return host_; }
  std::ostream& Errors() { return errors_; }
  std::unique_ptr<host::CommandCall> Call() { return std::make_unique<host::CommandCall>(host_); }
  // A pointer parameter to the process variable `name`, for CommandCall::AddRaw; it must live
  // until the call has run.
  std::unique_ptr<host::PointerParameter> PointerTo(const std::string& name);

  // Whether a command's result means success; when it does not (or the driver left warnings),
  // writes what went wrong, naming `what`. The handle kind and ID say where the driver's
  // diagnostics are.
  bool Check(int32_t result, const std::string& what, HandleKind kind, int32_t id,
             bool showWarnings = true);
  // Whether the plug-in kept to the host's rules for handles all along (no request on a
  // released handle, no block left locked); writes what it broke when it did not.
  bool HostRulesKept();
  // Forgets the plug-in's alerts so far, for a command whose failure is an answer.
  void DropPending() { host_.ClearAlerts(); }
  // Where the running statement comes from ("script.sql:12: "), put before the first line of
  // each failure it reports; empty in an interactive session.
  void SetLocation(const std::string& location) { location_ = location; }
  const std::string& Location() const { return location_; }

 private:
  // `lead` goes before the first record only.
  void Diagnostics(HandleKind kind, int32_t id, const char* prefix, std::string lead = "");

  host::EmulatedHost host_;
  std::ostream& errors_;
  std::string location_;
};

}  // namespace zorvan_sql
