// The query tool run as a program, as its users run it: its output, error output, exit status and
// the temporary files it leaves in a folder of the test's own. Its environment is the test
// process's (and so its ODBC configuration) without ZORVAN_SQL_ variables, with what the test adds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path);
void WriteAll(const fs::path& path, const std::string& bytes);

// Waits until `condition` holds, checking every 20 ms, for at most `limit`; whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

class ToolProcess {
 public:
  ToolProcess();  // makes the work folder, with tmp/ for the tool's temporary files
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // Runs the tool with `arguments` and `input` on standard input.
  Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::map<std::string, std::string>& environment = {});
  // Starts the tool on the three descriptors, which the caller keeps.
  pid_t Spawn(const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment, int in, int out, int err);
  // The exit status (128 + the signal for a process that a signal ended).
  static int Wait(pid_t child);

  fs::path Work() const { return work_; }
  fs::path TmpFolder() const { return work_ / "tmp"; }

 private:
  fs::path work_;
};

// The tool on a pseudo-terminal, as a person at a terminal runs it: standard input, output and
// error all on it, its controlling terminal, so that Ctrl-C reaches it as SIGINT.
class PtySession {
 public:
  PtySession(ToolProcess& tool, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Type(const std::string& keys);
  // Waits until the output since the last mark holds `text` (60 s at most); whether it did. The
  // mark then moves past it.
  bool WaitFor(const std::string& text);
  // Everything shown so far.
  const std::string& Shown() const { return shown_; }
  // Waits for the tool to end; its status.
  int Finish();
  pid_t Pid() const { return child_; }

 private:
  void ReadAvailable(int waitMs);
  int master_ = -1;
  pid_t child_ = -1;
  std::string shown_;
  std::size_t mark_ = 0;
};

}  // namespace tool_test
