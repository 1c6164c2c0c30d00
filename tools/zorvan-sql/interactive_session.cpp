#include "interactive_session.h"

#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

// libedit's readline interface (BSD-licensed).
#include <editline/readline.h>

#include "interruption.h"
#include "script.h"

namespace zorvan_sql {
namespace {

constexpr int kHistoryLines = 2000;

// libedit's callback takes no context: the one session of the process.
struct Session {
  std::string label;
  SessionActions* actions = nullptr;
  ScriptSplitter splitter;
  bool done = false;
  bool lineDone = false;  // a line arrived: the prompt is shown anew

  std::string Prompt() const { return label + (splitter.Pending() ? "-> " : "=> "); }
};
Session* sSession = nullptr;

extern "C" void OnLine(char* raw) {
  Session& s = *sSession;
  if (raw == nullptr) {  // Ctrl-D
    s.done = true;
    std::cout << '\n';
    return;
  }
  const std::string line = raw;
  std::free(raw);
  s.lineDone = true;
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
  if (!s.splitter.Pending()) {
    const MetaCommand command = ParseMetaCommand(line);
    if (command.kind == MetaCommand::Kind::kQuit) {
      s.done = true;
      return;
    }
    if (command.kind != MetaCommand::Kind::kNone) {
      s.actions->Command(command);
      std::cout.flush();
      return;
    }
  }
  for (const SqlStatement& statement : s.splitter.Line(line)) {
    // A Ctrl-C stops what the line still holds.
    if (Interrupted()) break;
    s.actions->Statement(statement.sql);
    std::cout.flush();
  }
}

}  // namespace

std::string HistoryPath() {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr ? home : "";
  if (folder.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
      folder = entry->pw_dir;
  }
  return folder.empty() ? "" : folder + "/.zorvan_sql_history";
}

void RunInteractiveSession(const std::string& dataSourceLabel, SessionActions& actions) {
  Session session;
  session.label = dataSourceLabel;
  session.actions = &actions;
  sSession = &session;
  // Signals are the watcher's: libedit is to leave them alone.
  rl_catch_signals = 0;
  rl_readline_name = "zorvan-sql";
  using_history();
  stifle_history(kHistoryLines);
  const std::string history = HistoryPath();
  if (!history.empty()) read_history(history.c_str());

  rl_callback_handler_install(session.Prompt().c_str(), OnLine);
  while (!session.done) {
    pollfd waits[2] = {{0, POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}};
    const int ready = poll(waits, 2, -1);
    if (ready < 0 && errno != EINTR) break;
    if (waits[1].revents != 0) DrainWake();
    if (Interrupted()) {
      // Ctrl-C at the prompt drops what was typed; after a cancelled statement, the prompt is
      // already there.
      TakeInterruption();
      session.splitter.Discard();
      rl_replace_line("", 0);
      rl_callback_handler_remove();
      std::cout << '\n';
      rl_callback_handler_install(session.Prompt().c_str(), OnLine);
      continue;
    }
    if (waits[0].revents != 0) {
      rl_callback_read_char();
      // libedit shows the next prompt when its handler is installed.
      if (session.lineDone && !session.done) {
        session.lineDone = false;
        rl_callback_handler_remove();
        rl_callback_handler_install(session.Prompt().c_str(), OnLine);
      }
    }
    if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(waits[0].revents & POLLIN)) break;
  }
  rl_callback_handler_remove();
  if (!history.empty()) {
    write_history(history.c_str());
    // What was typed may hold secrets: the file is the user's alone.
    chmod(history.c_str(), S_IRUSR | S_IWUSR);
  }
  sSession = nullptr;
}

}  // namespace zorvan_sql
