/*
 * A detached watcher thread takes SIGINT and SIGTERM and turns each into a pending count, a cancel
 * for the open window's statement and a byte in a pipe that wakes a poll. The count is atomic and
 * read without the lock; the folders and the cancel's state are shared under it.
 * WatchForInterruption comes first, since later threads inherit its blocked signal mask.
 */
#include "interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "command_numbers.h"
#include "run_folders.h"

namespace zorvan_sql {
namespace {

std::atomic<int> sPending{0};  // signals not taken yet
int sWake[2] = {-1, -1};

std::mutex sLock;  // guards what follows
std::vector<std::string> sFolders;
host::CommandCall* sCancel = nullptr;  // the open window's cancel call
bool sCancelSent = false;
int32_t sCancelResult = 0;  // what the cancel answered

sigset_t Watched() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// _exit runs no destructors, so the registered folders are removed here by hand. The watcher calls
// this before it takes the lock for the signal, so it cannot wait on itself.
[[noreturn]] void EndNow() {
  {
    std::lock_guard<std::mutex> lock(sLock);
    for (const std::string& folder : sFolders) host::RemoveRunFolder(folder);
  }
  static const char kEnded[] = "\nzorvan-sql: ended by a second interruption\n";
  (void)!write(2, kEnded, sizeof kEnded - 1);
  _exit(130);
}

void Watch() {
  const sigset_t set = Watched();
  for (;;) {
    int signalNumber = 0;
    if (sigwait(&set, &signalNumber) != 0) continue;
    // Counted before the window is looked at, while a window opens before its Run reads the count:
    // a signal is thus seen by Run, by the watcher or by both.
    if (++sPending >= 2) EndNow();
    {
      std::lock_guard<std::mutex> lock(sLock);
      if (sCancel != nullptr && !sCancelSent) {
        sCancelSent = true;
        sCancelResult = sCancel->RunFromAnotherThread(host::kODBC_SQLCancel);
      }
    }
    // A full pipe drops the byte, which loses nothing: it is readable already.
    const char byte = 1;
    (void)!write(sWake[1], &byte, 1);
  }
}

}  // namespace

void WatchForInterruption() {
  std::signal(SIGPIPE, SIG_IGN);
  // Non-blocking, so that DrainWake's loop ends once the pipe is empty. Without a pipe both ends
  // are -1, which poll passes over.
  if (pipe2(sWake, O_CLOEXEC | O_NONBLOCK) != 0) sWake[0] = sWake[1] = -1;
  const sigset_t set = Watched();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Watch).detach();
}

bool Interrupted() { return sPending.load() != 0; }

bool StopRequested() { return Interrupted() || !std::cout; }

void TakeInterruption() { sPending = 0; }

int WakeDescriptor() { return sWake[0]; }

void DrainWake() {
  char bytes[64];
  while (sWake[0] >= 0 && read(sWake[0], bytes, sizeof bytes) > 0) {
  }
}

void RemoveOnExit(const std::string& folder) {
  std::lock_guard<std::mutex> lock(sLock);
  sFolders.push_back(folder);
}

void ForgetOnExit(const std::string& folder) {
  std::lock_guard<std::mutex> lock(sLock);
  sFolders.erase(std::remove(sFolders.begin(), sFolders.end(), folder), sFolders.end());
}

CancelWindow::CancelWindow(PluginSession& session, int32_t statementID) : cancel_(session.Call()) {
  cancel_->AddLong(statementID);
  std::lock_guard<std::mutex> lock(sLock);
  sCancel = cancel_.get();
  sCancelSent = false;
}

CancelWindow::~CancelWindow() {
  std::lock_guard<std::mutex> lock(sLock);
  sCancel = nullptr;
}

int32_t CancelWindow::Run(host::CommandCall& call, int32_t selector) {
  // The window is open: a signal from now on cancels the command; one before it keeps it from
  // starting.
  if (Interrupted()) return -1;
  return call.Run(selector);
}

bool CancelWindow::Cancelled() const {
  std::lock_guard<std::mutex> lock(sLock);
  return sCancelSent || Interrupted();
}

bool CancelWindow::CancelRefused() const {
  std::lock_guard<std::mutex> lock(sLock);
  return sCancelSent && sCancelResult != SQL_SUCCESS && sCancelResult != SQL_SUCCESS_WITH_INFO;
}

void CancelWindow::Report(PluginSession& session, const std::string& what) const {
  session.Errors() << session.Location() << "cancelled: " << what;
  if (CancelRefused()) session.Errors() << " (the driver refused to cancel it: it may have run to its end)";
  session.Errors() << '\n';
}

}  // namespace zorvan_sql
