/*
 * Runs the command-line tool as a child process, either to its end with files as standard streams,
 * or on a pseudo-terminal that the test types into and reads. Both ways prepare the argument and
 * environment vectors first, then fork and exec. The ToolProcess owns the run folder with the
 * stream files and the temporary folder the tool is pointed to. A PtySession collects the
 * terminal's output in one buffer, and a mark in it records how far earlier waits have matched.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "run_folders.h"

extern char** environ;

namespace tool_test {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once, even with a limit of
    // zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ToolProcess::ToolProcess() {
  work_ = host::NewRunFolder("sql-test");
  fs::create_directory(work_ / "tmp");
}

ToolProcess::~ToolProcess() { host::RemoveRunFolder(work_); }

Outcome ToolProcess::Run(const std::vector<std::string>& arguments, const std::string& input,
                         const std::map<std::string, std::string>& environment) {
  // With files instead of pipes the tool can write any amount while nobody reads, so waiting for
  // its exit before reading the output cannot deadlock.
  WriteAll(work_ / "stdin", input);
  const int in = open((work_ / "stdin").c_str(), O_RDONLY);
  const int out = open((work_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open((work_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome outcome;
  outcome.status = Wait(Spawn(arguments, environment, in, out, err));
  close(in);
  close(out);
  close(err);
  outcome.out = ReadAll(work_ / "stdout");
  outcome.err = ReadAll(work_ / "stderr");
  return outcome;
}

// The argument and environment vectors of an exec of the tool, made before the fork.
struct ExecVectors {
  std::vector<std::string> strings;  // owns what the pointers point at
  std::vector<char*> argv;
  std::vector<char*> envp;
};

ExecVectors MakeExecVectors(const ToolProcess& tool, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment) {
  ExecVectors v;
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string variable = *at;
    // Settings of the surrounding shell must not reach the tool; those the test passes are added
    // below.
    if (variable.rfind("ZORVAN_SQL_", 0) == 0 || variable.rfind("TMPDIR=", 0) == 0) continue;
    // What the test sets replaces what it inherits.
    if (environment.count(variable.substr(0, variable.find('='))) != 0) continue;
    variables.push_back(variable);
  }
  variables.push_back("TMPDIR=" + tool.TmpFolder().string());
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<std::string> argv = {ZORVAN_SQL_TOOL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  v.strings = argv;
  v.strings.insert(v.strings.end(), variables.begin(), variables.end());
  // Pointers are taken only now that the vector is complete, since growing it would move the
  // strings. With three arguments including the tool's path, indexes 0 to 2 go to argv and the
  // rest to envp.
  for (std::size_t i = 0; i < v.strings.size(); ++i)
    (i < argv.size() ? v.argv : v.envp).push_back(v.strings[i].data());
  // execve finds the end of each array by its null pointer.
  v.argv.push_back(nullptr);
  v.envp.push_back(nullptr);
  return v;
}

pid_t ToolProcess::Spawn(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, int in, int out,
                         int err) {
  ExecVectors v = MakeExecVectors(*this, arguments, environment);
  const pid_t child = fork();
  if (child == 0) {
    // Failures in the child show up as exit statuses: 126 when a stream file could not be opened,
    // 127 when the exec failed. _exit leaves without running the test process's exit handlers or
    // flushing its copied buffers.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(v.argv[0], v.argv.data(), v.envp.data());
    _exit(127);
  }
  return child;
}

int ToolProcess::Wait(pid_t child) {
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  // Follows the shell's convention for signals: a tool ended by SIGKILL, number 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PtySession::PtySession(ToolProcess& tool, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  int terminal = -1;
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 200;
  if (openpty(&master_, &terminal, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return;
  }
  // Keeps the master side out of the tool; a copy there would hold the terminal open after the
  // test closes its own.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  std::map<std::string, std::string> withTerminal = environment;
  // emplace leaves a TERM that the test chose itself in place.
  withTerminal.emplace("TERM", "xterm");
  ExecVectors v = MakeExecVectors(tool, arguments, withTerminal);
  const pid_t child = fork();
  if (child == 0) {
    // A session of its own with the terminal as its controlling one, so that the terminal's
    // Ctrl-C reaches it.
    setsid();
    // Only a session leader without a controlling terminal can take one, so this has to follow
    // setsid.
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    if (terminal > 2) close(terminal);
    execve(v.argv[0], v.argv.data(), v.envp.data());
    _exit(127);
  }
  close(terminal);
  child_ = child;
}

PtySession::~PtySession() {
  // The check matters because kill with -1 would signal every process the user may signal.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Type(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PtySession::ReadAvailable(int waitMs) {
  pollfd wait = {master_, POLLIN, 0};
  if (poll(&wait, 1, waitMs) <= 0) return;
  char bytes[4096];
  const ssize_t got = read(master_, bytes, sizeof bytes);
  if (got > 0) shown_.append(bytes, static_cast<std::size_t>(got));
}

bool PtySession::WaitFor(const std::string& text) {
  const bool found = WaitUntil([&] {
    ReadAvailable(20);
    return shown_.find(text, mark_) != std::string::npos;
  });
  // The mark moves past the match, so the same text has to appear again for the next wait. If the
  // buffer is "> a> ", a first wait for "> " sets the mark to 2 and a second one to 5.
  if (found) mark_ = shown_.find(text, mark_) + text.size();
  return found;
}

int PtySession::Finish() {
  int status = 0;
  // Reads on meanwhile: a full terminal would stop the tool.
  WaitUntil([&] {
    ReadAvailable(20);
    // WNOHANG returns at once while the tool still runs, so reading and checking can alternate.
    return waitpid(child_, &status, WNOHANG) == child_;
  });
  child_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tool_test
