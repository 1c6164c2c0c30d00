// The query tool's character sets on every driver: by default (UTF-8, the data sources at their
// drivers' defaults) what it writes is stored as its characters and what other programs wrote
// comes back as theirs; with --charset classic a character the sets cannot carry is refused
// before the statement runs. What the host replaces the tool counts on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charset.h"
#include "driver_fixture.h"
#include "options.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

const char* const kSample = "é € Ω 日本 😀";

class ToolCharsets : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Plain().Exec("CREATE TABLE texts (id INTEGER, body VARCHAR(100))");
  }

  // Runs the tool on the test's database with `arguments` added: in UTF-8 on the data source left
  // at the driver's defaults, with --charset classic on the one that speaks Windows-1252. It
  // inherits the test's private ODBC configuration.
  Outcome Tool(std::vector<std::string> arguments, bool classic = false) {
    std::vector<std::string> argv = {ZORVAN_SQL_TOOL};
    if (classic) argv.insert(argv.end(), {"--charset", "classic"});
    if (Profile().Embedded())
      argv.insert(argv.end(), {"--database", Sandbox().DatabasePath()});
    else
      argv.insert(argv.end(), {"--dsn", classic ? Profile().dataSource : Profile().defaultDataSource});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const fs::path out = fs::path(Sandbox().Folder()) / "tool.out";
    const fs::path err = fs::path(Sandbox().Folder()) / "tool.err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argp;
    for (std::string& argument : argv) argp.push_back(argument.data());
    argp.push_back(nullptr);
    Outcome outcome;
    pid_t child = 0;
    if (posix_spawn(&child, argp[0], &files, nullptr, argp.data(), environ) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = Read(out);
    outcome.err = Read(err);
    return outcome;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string StoredHex(int32_t id) {
    return DriverTest::StoredHex("texts", "body", "id = " + std::to_string(id));
  }
};
INSTANTIATE_ON_EVERY_DRIVER(ToolCharsets);

TEST_P(ToolCharsets, ByDefaultTextsTravelAsTheirCharactersBothWays) {
  const Outcome insert = Tool({"-e", std::string("INSERT INTO texts VALUES (1, '") + kSample + "')"});
  EXPECT_EQ(insert.status, 0) << insert.err;
  EXPECT_EQ(StoredHex(1), UpperHex(kSample));
  const std::string theirs = std::string(Profile().name) + ": ñ 日本 😀";
  Utf8Client()->Exec("INSERT INTO texts VALUES (2, '" + theirs + "')");
  const Outcome select = Tool({"--csv", "-e", "SELECT body FROM texts ORDER BY id"});
  EXPECT_EQ(select.status, 0) << select.err;
  EXPECT_EQ(select.err, "");
  EXPECT_EQ(select.out, std::string("body\r\n") + kSample + "\r\n" + theirs + "\r\n");
}

TEST_P(ToolCharsets, ACharacterTheSetsCannotCarryIsRefusedBeforeTheStatementRuns) {
  struct Case {
    const char* what;
    bool classic;
    std::string body;
    std::string named;  // in the message
  };
  const std::vector<Case> cases = {
      {"no Windows-1252 counterpart", true, "x\nΩmega", "line 2, column 1 holds 'Ω' (U+03A9): Windows-1252"},
      {"not in Mac Roman", true, "ab日本", "line 1, column 33 holds '日' (U+65E5): the host's Mac Roman"},
      {"not UTF-8", false, "caf\xE9", "line 1, column 34 holds the bytes E9: these bytes are not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Tool({"-e", "INSERT INTO texts VALUES (1, '" + c.body + "')"}, c.classic);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("-e:1: error: statement not sent: its " + c.named), std::string::npos) << run.err;
    EXPECT_TRUE(Plain().Query("SELECT id FROM texts").empty());
  }
  // What both classic sets hold goes as its characters (the embedded driver stores the bytes).
  const Outcome shared = Tool({"-e", "INSERT INTO texts VALUES (2, 'é €')"}, true);
  EXPECT_EQ(shared.status, 0) << shared.err;
  EXPECT_EQ(StoredHex(2), UpperHex(Profile().Embedded() ? "\xE9 \x80" : "é €"));
}

TEST_P(ToolCharsets, WhatTheHostReplacesIsCountedOnStandardError) {
  const bool classic = true;
  if (Profile().Embedded())
    Plain().ExecWithBytes("INSERT INTO texts VALUES (1, CAST(? AS TEXT))", "a\x8A" "b");  // Windows-1252 Š
  else
    Utf8Client()->Exec("INSERT INTO texts VALUES (1, 'a\u0160b')");
  const Outcome run = Tool({"--csv", "-e", "SELECT body, body AS again FROM texts"}, classic);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "body,again\r\na?b,a?b\r\n");
  EXPECT_EQ(run.err, "warning: the host replaced 2 characters that its Mac Roman cannot hold with '?'\n");
  // Only the embedded database holds bytes that are no UTF-8.
  if (!Profile().Embedded()) return;
  Plain().ExecWithBytes("UPDATE texts SET body = CAST(? AS TEXT)", "a\xE9" "b");
  const Outcome utf8 = Tool({"--csv", "-e", "SELECT body FROM texts"});
  EXPECT_EQ(utf8.out, "body\r\na\uFFFDb\r\n");
  EXPECT_EQ(utf8.err, "warning: the host replaced 1 sequence that is no UTF-8 with U+FFFD\n");
}

TEST(ToolCharsetOption, Utf8UnlessToldClassic) {
  const auto none = [](const std::string&) { return std::optional<std::string>(); };
  EXPECT_FALSE(zorvan_sql::ParseOptions({}, none).options.classicCharsets);
  EXPECT_TRUE(zorvan_sql::ParseOptions({"--charset", "classic"}, none).options.classicCharsets);
  EXPECT_FALSE(zorvan_sql::ParseOptions({"--charset=utf-8"}, none).options.classicCharsets);
  EXPECT_EQ(zorvan_sql::ParseOptions({"--charset", "latin1"}, none).error,
            "--charset takes utf-8 or classic");
}

}  // namespace
