#include "plugin_session.h"

#include <sql.h>

#include <stdexcept>

#include "command_numbers.h"
#include "values.h"
#include "variable_store.h"

namespace zorvan_sql {
namespace {

// The plug-in's own error codes; a command's result is one when the plug-in raised it.
bool IsPluginError(int32_t result) { return result >= 11000 && result < 12000; }

}  // namespace

PluginSession::PluginSession(const std::string& modulePath, std::ostream& errors, bool compiled,
                             host::Charsets charsets)
    : host_(charsets), errors_(errors) {
  host_.Variables().SetCompiled(compiled);
  // A long result grows the host arrays at every block: no log of every host call, and no
  // forced move of the arrays at every growth (both are for tests).
  host_.RecordCalls(false);
  host_.Handles().MoveOnEveryResize(false);
  if (!host_.Load(modulePath))
    throw std::runtime_error("cannot load " + modulePath + ": " + host_.LoadError());
  host_.Initialise(-1);
  // No error handler is set: the plug-in would run it inside a failing ODBC_SQLCancel, on the
  // thread that cancels (see CancelWindow). A plug-in error comes as the command's result, and
  // its message as the alert the plug-in shows when no handler is set.
}

std::unique_ptr<host::PointerParameter> PluginSession::PointerTo(const std::string& name) {
  const PointerBlock pointer = host::VariablePointer(name);
  return std::make_unique<host::PointerParameter>(host_, &pointer);
}

bool PluginSession::Check(int32_t result, const std::string& what, HandleKind kind, int32_t id,
                          bool showWarnings) {
  const int32_t pluginCode = IsPluginError(result) ? result : 0;
  // The alert of the command's error is the last one shown.
  const std::string pluginMessage = pluginCode != 0 && !host_.Alerts().empty() ? host_.Alerts().back() : "";
  DropPending();
  switch (result) {
    case SQL_SUCCESS:
    case SQL_NO_DATA:
      return true;
    case SQL_SUCCESS_WITH_INFO:
      if (showWarnings) Diagnostics(kind, id, "warning", location_);
      return true;
    default:
      break;
  }
  errors_ << location_ << "error: " << what << " failed";
  if (pluginCode != 0)
    errors_ << ": plug-in error " << pluginCode << ", " << pluginMessage << '\n';
  else if (result == SQL_INVALID_HANDLE)
    errors_ << ": invalid handle\n";
  else
    errors_ << '\n';
  if (pluginCode == 0 && result == SQL_ERROR) Diagnostics(kind, id, "error");
  return false;
}

bool PluginSession::HostRulesKept() {
  const auto stale = host_.Handles().StaleUses();
  const auto locked = host_.Handles().LockedCount();
  const auto elsewhere = host_.CallbacksFromAnotherThread();
  if (stale != 0) errors_ << "error: the plug-in made " << stale << " requests on released handles\n";
  if (locked != 0) errors_ << "error: the plug-in left " << locked << " blocks locked\n";
  if (elsewhere != 0)
    errors_ << "error: the plug-in called the host " << elsewhere << " times from the cancelling thread\n";
  return stale == 0 && locked == 0 && elsewhere == 0;
}

void PluginSession::Diagnostics(HandleKind kind, int32_t id, const char* prefix,
                                std::string lead) {
  for (int32_t record = 1;; ++record) {
    auto call = Call();
    call->AddLong(static_cast<int32_t>(kind));
    call->AddLong(id);
    call->AddLong(record);
    call->AddString("");
    call->AddLong(0);
    call->AddEmptyText();
    const int32_t rc = call->Run(host::kODBC_SQLGetDiagRec);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    errors_ << lead << prefix << ": [" << call->String(4) << "] " << call->Text(6);
    if (call->Long(5) != 0) errors_ << " (native error " << call->Long(5) << ')';
    errors_ << '\n';
    lead.clear();
  }
  // Reading the diagnostics is no failure of the command they belong to.
  DropPending();
}

}  // namespace zorvan_sql
