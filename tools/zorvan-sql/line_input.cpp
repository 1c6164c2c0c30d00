/*
 * Cuts what a descriptor delivers into lines, waiting in poll on the descriptor and the watcher's
 * wake pipe together. Lines already buffered are handed out without a wait or a look at signals.
 */
#include "line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "interruption.h"

namespace zorvan_sql {

bool WaitReadable(int descriptor) {
  for (;;) {
    pollfd waits[2] = {{descriptor, POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}};
    if (Interrupted()) return false;
    const int ready = poll(waits, WakeDescriptor() >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (waits[1].revents != 0) {
      DrainWake();
      if (Interrupted()) return false;
    }
    // A failed poll also counts as readable: the read that follows then meets the error, and Next
    // treats it as the end of input.
    if (ready < 0 || waits[0].revents != 0) return true;
  }
}

LineInput::Got LineInput::Next(std::string* line) {
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      line->assign(buffered_, 0, end);
      buffered_.erase(0, end + 1);
      return Got::kLine;
    }
    // After the end, "b" left over from "a\nb" is still a line; the next call gives kEnd.
    if (ended_) {
      if (buffered_.empty()) return Got::kEnd;
      line->swap(buffered_);
      buffered_.clear();
      return Got::kLine;
    }
    if (!WaitReadable(descriptor_)) return Got::kWoken;
    char bytes[65536];
    const ssize_t got = read(descriptor_, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0)
      ended_ = true;
    else
      buffered_.append(bytes, static_cast<std::size_t>(got));
  }
}

}  // namespace zorvan_sql
