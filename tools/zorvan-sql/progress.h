// The progress line of a long result: the rows read so far, rewritten in place on standard
// error. Only a terminal gets it; in a pipe or a file it would be noise in the output.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace zorvan_sql {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  // Shown on `out` when `enabled` (the caller asks whether stderr is a terminal), from `delay`
  // after the start of a result, at most every `interval`.
  Progress(std::FILE* out, bool enabled, Clock::duration delay = std::chrono::seconds(1),
           Clock::duration interval = std::chrono::milliseconds(200));
  // A result set begins.
  void Start(Clock::time_point now = Clock::now());
  void Rows(int64_t total, Clock::time_point now = Clock::now());
  // Erases the line, if one was shown.
  void Done();

  // Whether standard error is a terminal.
  static bool StderrIsTerminal();

 private:
  std::FILE* out_;
  bool enabled_;
  Clock::duration delay_;
  Clock::duration interval_;
  Clock::time_point start_{};
  Clock::time_point shown_{};
  bool visible_ = false;
};

}  // namespace zorvan_sql
