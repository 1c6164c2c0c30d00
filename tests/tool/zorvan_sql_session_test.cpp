// The query tool as a person at a terminal uses it (on a pseudo-terminal), and its interruptions:
// Ctrl-C at the prompt, during a result, and twice.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

using tool_test::Outcome;
using tool_test::PtySession;
using tool_test::ReadAll;
using tool_test::ToolProcess;
using tool_test::WaitUntil;
namespace fs = std::filesystem;

// googletest builds a new fixture object for every test, so each test drives its own tool_ and
// then checks the files left under its Work() and TmpFolder().
class ZorvanSqlSession : public ::testing::Test {
 protected:
  // With HOME set to the work folder, the history file lands where the test can read it, not in
  // the home of whoever runs the tests.
  std::map<std::string, std::string> Home() const { return {{"HOME", tool_.Work().string()}}; }
  ToolProcess tool_;
};

TEST_F(ZorvanSqlSession, StatementsMetaCommandsErrorsAndHistory) {
  // Both sessions open this same file, and its last path component, people.db, is what the prompt
  // shows.
  const std::string database = (tool_.Work() / "people.db").string();
  {
    PtySession session(tool_, {"--database", database}, Home());
    ASSERT_TRUE(session.WaitFor("people.db=> ")) << session.Shown();
    session.Type("create table people(id integer not null, name varchar(20));\r");
    // The terminal turns each newline of the output into CR LF. Waiting for the next prompt as
    // well means that the tool is ready for input before more is typed.
    EXPECT_TRUE(session.WaitFor("done\r\npeople.db=> ")) << session.Shown();
    // A statement over two lines, with the continuation prompt; two on one line.
    session.Type("insert into people\r");
    EXPECT_TRUE(session.WaitFor("people.db-> ")) << session.Shown();
    session.Type("  values (1, 'Ann'), (2, NULL); select count(*) as n from people;\r");
    EXPECT_TRUE(session.WaitFor("2 rows affected\r\n")) << session.Shown();
    // The count is 2 because count(*) counts rows, including the one whose name is NULL.
    EXPECT_TRUE(session.WaitFor("n\r\n-\r\n2\r\n(1 row)\r\npeople.db=> ")) << session.Shown();
    // An error is shown and the session goes on.
    session.Type("selec 1;\r");
    EXPECT_TRUE(session.WaitFor("syntax error")) << session.Shown();
    EXPECT_TRUE(session.WaitFor("people.db=> ")) << session.Shown();
    session.Type("\\dt\r");
    EXPECT_TRUE(session.WaitFor("schema | name   | type\r\n")) << session.Shown();
    EXPECT_TRUE(session.WaitFor("NULL   | people | TABLE\r\n")) << session.Shown();
    session.Type("\\d people\r");
    EXPECT_TRUE(session.WaitFor("column | type        | size | nullable\r\n")) << session.Shown();
    EXPECT_TRUE(session.WaitFor("id     | INTEGER     |")) << session.Shown();
    EXPECT_TRUE(session.WaitFor("| NO\r\n")) << session.Shown();
    EXPECT_TRUE(session.WaitFor("name   | varchar(20) |   20 | YES\r\n")) << session.Shown();
    session.Type("\\d nothing_here\r");
    EXPECT_TRUE(session.WaitFor("error: no table named nothing_here")) << session.Shown();
    session.Type("\\format csv\r");
    EXPECT_TRUE(session.WaitFor("format: csv")) << session.Shown();
    session.Type("select name from people order by id;\r");
    // CSV records end in CR LF already and the terminal adds another CR before the LF, hence
    // \r\r\n. The last record is the NULL name: an empty field, so a line with nothing on it.
    EXPECT_TRUE(session.WaitFor("name\r\r\nAnn\r\r\n\r\r\n")) << session.Shown();
    session.Type("\\x\r");
    EXPECT_TRUE(session.WaitFor("format: vertical")) << session.Shown();
    session.Type("\\timing\r");
    EXPECT_TRUE(session.WaitFor("timing: on")) << session.Shown();
    session.Type("select 1 as one;\r");
    EXPECT_TRUE(session.WaitFor("-[ RECORD 1 ]---\r\none | 1\r\n(1 row)\r\ntime: ")) << session.Shown();
    session.Type("\\frob\r");
    EXPECT_TRUE(session.WaitFor("error: unknown command \\frob")) << session.Shown();
    session.Type("\\?\r");
    EXPECT_TRUE(session.WaitFor("describe TABLE")) << session.Shown();
    session.Type("\\q\r");
    // The status is 0 although a statement and two commands failed earlier: in a session, errors
    // are reported but do not decide how it ends.
    EXPECT_EQ(session.Finish(), 0) << session.Shown();
  }
  const fs::path history = tool_.Work() / ".zorvan_sql_history";
  ASSERT_TRUE(fs::exists(history));
  // Masking with perms::all leaves the nine read, write and execute bits, which must be exactly
  // 0600: the history holds the statements as typed, so no other user may read it.
  EXPECT_EQ(fs::status(history).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(ReadAll(history).find("people"), std::string::npos);

  // The history comes back in the next session: the up arrow brings the last line.
  PtySession again(tool_, {"--database", database}, Home());
  ASSERT_TRUE(again.WaitFor("people.db=> ")) << again.Shown();
  // ESC [ A is what a terminal sends for the up arrow. The newest entry is the \q that closed the
  // first session, so Enter runs it and ends this one too.
  again.Type("\x1b[A");
  EXPECT_TRUE(again.WaitFor("\\q")) << again.Shown();
  again.Type("\r");
  EXPECT_EQ(again.Finish(), 0) << again.Shown();
}

TEST_F(ZorvanSqlSession, CtrlCAtThePromptDropsTheStatementBeingTypedAndCtrlDEnds) {
  PtySession session(tool_, {}, Home());
  ASSERT_TRUE(session.WaitFor("ZorvanDemo=> ")) << session.Shown();
  session.Type("select 'dropped' as a\r");
  EXPECT_TRUE(session.WaitFor("ZorvanDemo-> ")) << session.Shown();
  // No Enter precedes the \x03, so the interruption comes in the middle of a line. The line before
  // it is pending as well, and the return from the -> prompt to => shows that both are gone.
  session.Type("half typed\x03");
  EXPECT_TRUE(session.WaitFor("ZorvanDemo=> ")) << session.Shown();
  session.Type("select 'kept' as b;\r");
  EXPECT_TRUE(session.WaitFor("b\r\n----\r\nkept\r\n(1 row)")) << session.Shown();
  // The echo of the typed statement has a quote after the word. With the line end added, the
  // search can match only a result row, not that echo.
  EXPECT_EQ(session.Shown().find("dropped\r\n"), std::string::npos) << session.Shown();
  session.Type("\x04");
  EXPECT_EQ(session.Finish(), 0) << session.Shown();
  EXPECT_TRUE(fs::is_empty(tool_.TmpFolder()));
}

TEST_F(ZorvanSqlSession, ThePasswordPromptDoesNotEcho) {
  const std::string secret = "Ech0-not-to-be-seen";
  PtySession session(tool_, {"-W", "-e", "select 'connected' as c"}, Home());
  // The test types only once the prompt is there; characters sent while the terminal still echoes
  // would show up in the output and fail the last check.
  ASSERT_TRUE(session.WaitFor("Password: ")) << session.Shown();
  session.Type(secret + "\r");
  EXPECT_TRUE(session.WaitFor("connected\r\n(1 row)")) << session.Shown();
  EXPECT_EQ(session.Finish(), 0) << session.Shown();
  EXPECT_EQ(session.Shown().find(secret), std::string::npos) << session.Shown();

  // Without a terminal, -W refuses rather than reading the password from the script.
  const Outcome none = tool_.Run({"-W", "-e", "select 1"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("-W asks for the password on a terminal"), std::string::npos) << none.err;
}

// Counts from 1 to 1000000: the step from 999999 is the last that passes the condition. That is
// long enough for the tool to be still at work when the signals come.
const char* const kMillion =
    "with recursive k(n) as (select 1 union all select n + 1 from k where n < 1000000) "
    "select n, 'row ' || n as w from k";

TEST_F(ZorvanSqlSession, AnInterruptedResultEndsWithACountThatSaysSo) {
  const std::string out = (tool_.Work() / "out").string();
  const int in = open("/dev/null", O_RDONLY);
  const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errors = open((tool_.Work() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t tool = tool_.Spawn({"--format", "vertical", "-e", kMillion}, {}, in, output, errors);
  // The tool has its own copies of these descriptors, so the test gives up its own right after the
  // start.
  close(in);
  close(output);
  close(errors);
  // Output in the file proves that the result is under way. A signal sent sooner could arrive
  // before the query, or even before the tool handles signals.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(out) && fs::file_size(out) > 100000; }));
  kill(tool, SIGINT);
  // 130 is 128 plus 2, the number of SIGINT, as shells report a command ended by Ctrl-C.
  EXPECT_EQ(ToolProcess::Wait(tool), 130);
  const std::string shown = ReadAll(out);
  // Starting at size - 2 skips the newline that ends the text. For "a\nb\n" the search starts at
  // index 2 and finds the newline at 1, so the last line is "b\n".
  const auto last = shown.rfind('\n', shown.size() - 2);
  const std::string lastLine = shown.substr(last + 1);
  EXPECT_EQ(lastLine.rfind("(stopped after ", 0), 0u) << lastLine;
  EXPECT_NE(ReadAll(tool_.Work() / "err").find("interrupted"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tool_.TmpFolder()));
}

TEST_F(ZorvanSqlSession, ASecondCtrlCEndsAToolThatCannotStopAndStillRemovesItsFolder) {
  // A reader that reads nothing: the tool waits in a write, where no cancel reaches it.
  int output[2];
  // O_CLOEXEC keeps the test's own pipe ends from being carried into the started program as extra
  // open descriptors.
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const int in = open("/dev/null", O_RDONLY);
  const int errors = open((tool_.Work() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t tool = tool_.Spawn({"--csv", "-e", kMillion}, {}, in, output[1], errors);
  close(in);
  close(errors);
  close(output[1]);
  ASSERT_TRUE(WaitUntil([&] {
    int queued = 0;
    // FIONREAD gives the bytes waiting unread. A Linux pipe holds 65536 by default, so at that
    // figure it is full and the tool's next write blocks.
    return ioctl(output[0], FIONREAD, &queued) == 0 && queued >= 65536;
  }));
  ASSERT_FALSE(fs::is_empty(tool_.TmpFolder()));  // the embedded data source's configuration
  // Signals of one kind do not queue: Ctrl-C again until it ends.
  int status = 0;
  // waitpid with WNOHANG returns 0 while the tool runs and its id once it has ended, which also
  // reaps it. Each round therefore sends one more signal and looks again.
  EXPECT_TRUE(WaitUntil([&] {
    kill(tool, SIGINT);
    return waitpid(tool, &status, WNOHANG) == tool;
  }));
  // WIFEXITED demands that the tool left by an exit of its own; a process killed by the signal
  // itself would fail here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  // The read end stays open until the tool is gone. Closing it sooner would make the blocked write
  // fail, and the tool would end for that reason instead.
  close(output[0]);
  EXPECT_NE(ReadAll(tool_.Work() / "err").find("ended by a second interruption"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tool_.TmpFolder()));
}

}  // namespace
