/*
 * Rewrites one row-count line in place, throttled by time: Start resets the clock, Rows draws,
 * Done erases.
 */
#include "progress.h"

#include <unistd.h>

namespace zorvan_sql {

Progress::Progress(std::FILE* out, bool enabled, Clock::duration delay, Clock::duration interval)
    : out_(out), enabled_(enabled), delay_(delay), interval_(interval) {}

void Progress::Start(Clock::time_point now) {
  start_ = now;
  visible_ = false;
}

void Progress::Rows(int64_t total, Clock::time_point now) {
  // With the default times, calls at 0.9, 1.0, 1.1 and 1.2 s draw at 1.0 and 1.2 only.
  if (!enabled_ || now - start_ < delay_) return;
  if (visible_ && now - shown_ < interval_) return;
  std::fprintf(out_, "\r%lld rows", static_cast<long long>(total));
  std::fflush(out_);
  shown_ = now;
  visible_ = true;
}

void Progress::Done() {
  if (!visible_) return;
  // Back to the line's start, then erase to its end.
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  visible_ = false;
}

bool Progress::StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace zorvan_sql
