// The query tool on each driver, run as a program against the test's own database: values as the
// data source means them, and a cancel of a long statement that the server itself sees stop.
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sqlext.h>

#include <random>

#include "driver_fixture.h"
#include "server_sources.h"
#include "tool_process.h"

namespace {

using tool_test::Outcome;
using tool_test::ReadAll;
using tool_test::WaitUntil;

class ZorvanSqlOnDriver : public DriverTest {
 protected:
  // The tool on the test's data source; the sandbox's configuration reaches it through the
  // environment.
  Outcome Run(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), {"--dsn", DataSource()});
    return tool_.Run(arguments, input);
  }
  const std::string& Name() const { return name_ = Profile().name; }
  tool_test::ToolProcess tool_;

 private:
  mutable std::string name_;
};

INSTANTIATE_ON_EVERY_DRIVER(ZorvanSqlOnDriver);

TEST_P(ZorvanSqlOnDriver, BinaryShowsAsHexOnEveryDriverAndLongValuesAreReadWhole) {
  Plain().Exec("CREATE TABLE b (id INTEGER, v " + Plain().ColumnType(SQL_VARBINARY, 10) + ")");
  Plain().ExecWithBytes("INSERT INTO b VALUES (1, ?)", std::string("\x00\xff\x10", 3));
  Plain().ExecWithBytes("INSERT INTO b VALUES (2, ?)", "");
  Plain().Exec("INSERT INTO b VALUES (3, NULL)");
  const Outcome run = Run({"--csv", "-e", "SELECT id, v FROM b ORDER BY id"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "id,v\r\n1,\\x00ff10\r\n2,\\x\r\n3,\r\n");

  // Longer than a bound element holds, among short ones.
  const std::string repeat = Profile().Embedded() ? "printf('%.*c', 40000, 'y')" : "REPEAT('y', 40000)";
  const Outcome text = Run({"--csv", "--no-header", "-e",
                            "SELECT id, CASE WHEN id = 2 THEN " + repeat + " ELSE 'short' END AS t "
                            "FROM b ORDER BY id"});
  EXPECT_EQ(text.status, 0) << text.err;
  // Compared without printing 40000 bytes on failure.
  EXPECT_TRUE(text.out == "1,short\r\n2," + std::string(40000, 'y') + "\r\n3,short\r\n")
      << text.out.size() << " bytes: " << text.out.substr(0, 40);
}

// Date and time values that a typed conversion would change, as the driver gives them as text.
// (psqlODBC's characters for a date and a timestamptz go through its date structure: infinity,
// a date's era and the zone are lost there, and it gives no bytes of either type.)
TEST_P(ZorvanSqlOnDriver, DatesAndTimesShowAsTheDriverRendersThemAsText) {
  struct Case {
    const char* driver;
    const char* select;
    const char* shown;
  };
  const Case cases[] = {
      {"SQLite", "CREATE TABLE d (d DATE); INSERT INTO d VALUES ('2024-13-45'); SELECT d FROM d", "2024-13-45"},
      {"SQLite", "CREATE TABLE t (t TIMESTAMP); INSERT INTO t VALUES ('2024-02-30 25:61:00'); SELECT t FROM t",
       "2024-02-30 25:61:00"},
      {"PostgreSQL", "SELECT TIMESTAMP '0044-03-15 12:00:00 BC' AS d", "0044-03-15 12:00:00 BC"},
      {"PostgreSQL", "SELECT TIMETZ '12:00:00+05:30' AS d", "12:00:00+05:30"},
      {"PostgreSQL", "SELECT TIMESTAMP '2024-02-29 12:34:56.789' AS d", "2024-02-29 12:34:56.789"},
      {"MariaDB", "SELECT CAST('2024-02-29 12:34:56.5' AS DATETIME(1)) AS d", "2024-02-29 12:34:56.5"},
      {"MariaDB", "SELECT DATE '2024-02-29' AS d, TIME '-838:59:59' AS t", "2024-02-29,-838:59:59"},
  };
  int ran = 0;
  for (const Case& c : cases) {
    if (Name() != c.driver) continue;
    ++ran;
    const Outcome run = Run({"--csv", "--no-header", "-e", c.select});
    EXPECT_EQ(run.status, 0) << c.select << ": " << run.err;
    EXPECT_EQ(run.out, std::string(c.shown) + "\r\n") << c.select;
    // Their bytes are the driver's own text: no conversion to warn of.
    if (Name() != "PostgreSQL") {
      EXPECT_EQ(run.err, "") << c.select;
    }
  }
  EXPECT_GT(ran, 0);
}

// psqlODBC gives a date or a timestamp only through its date structure, whatever C type is
// asked for (bytes and wide characters are refused): what the structure cannot hold is lost.
// A value shown unlike the server's own text comes with a warning; the other types show it.
TEST_P(ZorvanSqlOnDriver, APostgreSQLDateTheDriverCannotRenderComesWithAWarning) {
  if (Name() != "PostgreSQL") GTEST_SKIP() << "the other drivers give the value's text";
  struct Case {
    const char* value;
    bool shownAsTheServerDoes;
  };
  const Case cases[] = {
      {"DATE 'infinity'", false},
      {"DATE '-infinity'", false},
      {"DATE '0044-03-15 BC'", false},
      {"TIMESTAMPTZ '2024-02-29 12:00:00+05:30'", false},
      {"TIMESTAMP 'infinity'", false},
      {"TIMESTAMP '-infinity'", false},
      {"DATE '2024-02-29'", true},
      {"TIMESTAMP '0044-03-15 12:00:00 BC'", true},
      {"TIME '24:00:00'", true},
      {"TIME '12:34:56.789'", true},
      {"TIMETZ '12:00:00+05:30'", true},
      {"INTERVAL '1 year 2 mons 3 days 04:05:06.5'", true},
  };
  const std::string warning = "warning: column v: the driver gives dates and timestamps only through its own conversion";
  for (const Case& c : cases) {
    const std::string server = Plain().Query(std::string("SELECT (") + c.value + ")::text")[0][0];
    const Outcome run = Run({"--csv", "--no-header", "-e", std::string("SELECT ") + c.value + " AS v"});
    EXPECT_EQ(run.status, 0) << c.value << ": " << run.err;
    if (c.shownAsTheServerDoes) {
      EXPECT_EQ(run.out, server + "\r\n") << c.value;
    } else if (run.out != server + "\r\n") {
      EXPECT_NE(run.err.find(warning), std::string::npos) << c.value << " shown as " << run.out << run.err;
    }
  }
  // Once a connection.
  const Outcome two = Run({"--csv", "-e", "SELECT DATE 'infinity' AS v, TIMESTAMPTZ 'infinity' AS w",
                           "-e", "SELECT DATE 'infinity' AS v"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.err.find(warning), std::string::npos) << two.err;
  EXPECT_EQ(two.err.find("warning", two.err.find(warning) + 1), std::string::npos) << two.err;
}

// How many statements the server runs on the test's database that hold `marker` in their text,
// the asking one aside (tests run in parallel on one server).
int Running(PlainOdbc& plain, const DriverProfile& profile, const std::string& marker) {
  const std::string query =
      profile.name == std::string("PostgreSQL")
          ? "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND state = "
                "'active' AND query LIKE '%" + marker + "%' AND pid <> pg_backend_pid()"
          : "SELECT count(*) FROM information_schema.processlist WHERE db = DATABASE() AND info LIKE '%" +
                marker + "%' AND id <> CONNECTION_ID()";
  const auto rows = plain.Query(query);
  return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

// The servers' statements that wait: the embedded database has none.
class ZorvanSqlOnServer : public ZorvanSqlOnDriver {};

INSTANTIATE_ON_EVERY_SERVER(ZorvanSqlOnServer);

TEST_P(ZorvanSqlOnServer, CtrlCCancelsALongStatementOnTheServerAndTheScriptEndsWith130) {
  const std::string sleep = Name() == "PostgreSQL" ? "SELECT pg_sleep(120) AS zsql_marker"
                                                   : "SELECT SLEEP(120) AS zsql_marker";
  const std::string tmp = (tool_.Work() / "out").string(), err = (tool_.Work() / "err").string();
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t tool = tool_.Spawn({"--dsn", DataSource(), "-e", sleep, "-e", "SELECT 'after' AS a"},
                                 {}, in, out, errors);
  close(in);
  close(out);
  close(errors);
  ASSERT_TRUE(WaitUntil([&] { return Running(Plain(), Profile(), "zsql_marker") == 1; }))
      << ReadAll(err);
  const auto start = std::chrono::steady_clock::now();
  kill(tool, SIGINT);
  EXPECT_EQ(tool_test::ToolProcess::Wait(tool), 130);
  // Well before the statement would have ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(WaitUntil([&] { return Running(Plain(), Profile(), "zsql_marker") == 0; }));
  const std::string shown = ReadAll(err);
  EXPECT_NE(shown.find("cancelled: the statement \"" + sleep + "\""), std::string::npos) << shown;
  EXPECT_EQ(ReadAll(tmp).find("after"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(tool_.TmpFolder()));
}

TEST_P(ZorvanSqlOnServer, CtrlCInASessionCancelsTheStatementAndTheSessionGoesOn) {
  const std::string sleep = Name() == "PostgreSQL" ? "SELECT pg_sleep(120) AS zsql_marker;"
                                                   : "SELECT SLEEP(120) AS zsql_marker;";
  tool_test::PtySession session(tool_, {"--dsn", DataSource()}, {{"HOME", tool_.Work().string()}});
  ASSERT_TRUE(session.WaitFor(DataSource() + "=> ")) << session.Shown();
  session.Type(sleep + "\r");
  ASSERT_TRUE(WaitUntil([&] { return Running(Plain(), Profile(), "zsql_marker") == 1; }))
      << session.Shown();
  session.Type("\x03");
  EXPECT_TRUE(session.WaitFor("cancelled: the statement")) << session.Shown();
  EXPECT_TRUE(WaitUntil([&] { return Running(Plain(), Profile(), "zsql_marker") == 0; }));
  EXPECT_TRUE(session.WaitFor(DataSource() + "=> ")) << session.Shown();
  session.Type("SELECT 'still here' AS a;\r");
  EXPECT_TRUE(session.WaitFor("still here\r\n(1 row)")) << session.Shown();
  session.Type("\\q\r");
  EXPECT_EQ(session.Finish(), 0) << session.Shown();
}

// MariaDB's driver cancels through a connection of the same user's own: a user allowed one
// connection makes the cancel fail. The plug-in ends a failed command by running the program's
// error handler; on the cancelling thread that would enter the host beside the main thread. The
// tool must make no host call from there, and say that the statement may have run on.
TEST_P(ZorvanSqlOnServer, ACancelTheDriverRefusesMakesNoHostCallFromTheCancellingThread) {
  if (Name() != "MariaDB") GTEST_SKIP() << "only MariaDB's driver can be made to refuse a cancel";
  std::random_device random;
  const std::string user = "zsql_one_" + std::to_string(getpid());
  const std::string password = "p" + std::to_string(random()) + std::to_string(random());
  Plain().Exec("CREATE USER '" + user + "'@'%' IDENTIFIED BY '" + password + "' WITH MAX_USER_CONNECTIONS 1");
  struct DropUser {
    PlainOdbc& plain;
    std::string user;
    ~DropUser() { plain.Exec("DROP USER IF EXISTS '" + user + "'@'%'"); }
  } dropUser{Plain(), user};
  // The user may use no database: the server's own, no data source's.
  const std::string connect = "DRIVER=MariaDB;Server=127.0.0.1;Port=" + host::ReadServerState("MARIADB").port;
  const std::string sleep = "SELECT SLEEP(3) AS zsql_refused";
  const std::string err = (tool_.Work() / "err").string();
  const int in = open("/dev/null", O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t tool = tool_.Spawn({"--connect", connect, "-u", user, "-e", sleep},
                                 {{"ZORVAN_SQL_PASSWORD", password}}, in, out, errors);
  close(in);
  close(out);
  close(errors);
  const auto running = [&] {
    const auto rows = Plain().Query("SELECT count(*) FROM information_schema.processlist WHERE user = '" +
                                    user + "' AND info LIKE '%zsql_refused%'");
    return rows.empty() ? -1 : std::stoi(rows[0][0]);
  };
  ASSERT_TRUE(WaitUntil([&] { return running() == 1; })) << ReadAll(err);
  kill(tool, SIGINT);
  EXPECT_EQ(tool_test::ToolProcess::Wait(tool), 130);
  const std::string shown = ReadAll(err);
  EXPECT_NE(shown.find("cancelled: the statement \"" + sleep +
                       "\" (the driver refused to cancel it: it may have run to its end)"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("cancelling thread"), std::string::npos) << shown;
}

}  // namespace
