// Ctrl-C (SIGINT), SIGTERM and a closed output pipe.
//
// Signals are blocked in every thread and taken by one watcher thread (sigwait), so no system
// call of the tool, the plug-in or a driver is ever cut short by one. The first Ctrl-C cancels
// the statement that is running, if one is (see CancelWindow), and wakes the main thread's wait
// for input (WakeDescriptor); a script then stops, an interactive session takes the interruption
// and goes on. A second one before the first was taken ends the process at once, after removing
// the temporary folders registered with RemoveOnExit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "command_call.h"
#include "plugin_session.h"

namespace zorvan_sql {

// Starts the watcher; call before any other thread starts. Also ignores SIGPIPE (writes to a
// closed pipe then fail instead).
void WatchForInterruption();
// Whether a signal arrived that was not taken yet.
bool Interrupted();
// Whether a signal arrived or standard output can no longer be written.
bool StopRequested();
// An interactive session handled the interruption: the next Ctrl-C is a first one again.
void TakeInterruption();
// Readable after every signal; drained by the caller.
int WakeDescriptor();
void DrainWake();
// Folders that the process removes when a second signal ends it.
void RemoveOnExit(const std::string& folder);
void ForgetOnExit(const std::string& folder);

// The span of one command that may wait on the driver (an execution, a fetch, the move to the
// next result) on one statement. Within it, the watcher may call ODBC_SQLCancel on that
// statement from its own thread, through a call made here beforehand.
//
// Why this is safe although the host otherwise calls the plug-in from one thread at a time:
// ODBC lets SQLCancel be called from another thread while a function runs on the statement,
// which is what it is for. On its way there the plug-in reads the cancel call's own parameters
// and looks the ID up in its registry, which only allocating and freeing statements change
// (never done while a window is open: the window closes before the main thread makes its next
// call). It ends as every command does: it empties the pending-error slot, and on a failure it
// would run the program's error handler, which calls the host. The tool sets no error handler
// (PluginSession reads a plug-in error from the result and the alert), and the plug-in raises
// no error of its own on that path, so a cancel, whatever the driver answers, makes no host
// call: the host's bridge is never entered from two threads (the emulated host refuses and
// counts any callback made from the cancelling thread, which PluginSession::HostRulesKept
// reports). The emptied slot can only lose an error of the command that was cancelled, which
// counts as cancelled whatever it answers. Opening and closing take the watcher's lock, so a
// cancel never starts outside the window nor outlives it; a command during which a cancel was
// sent counts as cancelled, so a cancel that lands at its very start or end cannot make a
// failure pass for success.
class CancelWindow {
 public:
  CancelWindow(PluginSession& session, int32_t statementID);
  ~CancelWindow();
  CancelWindow(const CancelWindow&) = delete;
  CancelWindow& operator=(const CancelWindow&) = delete;
  // Runs the command within the window; one that a signal came before does not run at all (its
  // result is then SQL_ERROR).
  int32_t Run(host::CommandCall& call, int32_t selector);
  // Whether the watcher cancelled the command, or a signal is pending at the window's close.
  bool Cancelled() const;
  // Whether the watcher's cancel was sent and the driver refused it.
  bool CancelRefused() const;
  // Reports the cancelled command, `what`, with the driver's refusal if it refused.
  void Report(PluginSession& session, const std::string& what) const;

 private:
  std::unique_ptr<host::CommandCall> cancel_;
};

}  // namespace zorvan_sql
