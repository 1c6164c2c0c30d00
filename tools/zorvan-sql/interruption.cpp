#include "interruption.h"

#include <signal.h>

#include <csignal>
#include <iostream>

namespace zorvan_sql {
namespace {

volatile std::sig_atomic_t sSignalled = 0;

extern "C" void OnSignal(int /*signalNumber*/) { sSignalled = 1; }

}  // namespace

void WatchForInterruption() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read of standard input that waits for a line returns at once. The handler
  // is used once: a second signal ends the process.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return sSignalled != 0; }

bool StopRequested() { return Interrupted() || !std::cout; }

}  // namespace zorvan_sql
