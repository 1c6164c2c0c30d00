// Lines of standard input as they arrive, read with a wait that a signal ends early (the watcher
// of interruption.h wakes it), so that Ctrl-C stops a script that waits for its next line.
#pragma once

#include <string>

namespace zorvan_sql {

class LineInput {
 public:
  explicit LineInput(int descriptor) : descriptor_(descriptor) {}
  enum class Got { kLine, kEnd, kWoken };
  // The next line, without its line break; kEnd after the last one (a last line without a break
  // still comes first), kWoken when a signal arrived first.
  Got Next(std::string* line);

 private:
  int descriptor_;
  std::string buffered_;
  bool ended_ = false;
};

// Waits until `descriptor` is readable or a signal wakes the wait; false on the wake.
bool WaitReadable(int descriptor);

}  // namespace zorvan_sql
