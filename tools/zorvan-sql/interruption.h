// Stopping early but cleanly: on Ctrl-C (SIGINT), SIGTERM or a closed output pipe the tool stops
// between blocks and statements and still removes its private configuration. A second signal
// ends the process at once.
#pragma once

namespace zorvan_sql {

// Installs the handlers and ignores SIGPIPE (writes to a closed pipe then fail instead).
void WatchForInterruption();
// Whether SIGINT or SIGTERM arrived.
bool Interrupted();
// Whether a signal arrived or standard output can no longer be written.
bool StopRequested();

}  // namespace zorvan_sql
