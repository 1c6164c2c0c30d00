// The query tool run as a program, as its users run it: against the embedded SQLite data source
// (or a database file of the test's own), with SQL from options, files and standard input, and
// its output, error output, exit status and left-over files looked at.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "odbc_sandbox.h"
#include "odbc_trace.h"
#include "statement_fixture.h"
#include "tool_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using tool_test::Outcome;
using tool_test::ReadAll;
using tool_test::WriteAll;

class ZorvanSqlRun : public ::testing::Test {
 protected:
  // Runs the tool with `arguments`, `input` on standard input and the environment of the test
  // process with `environment` added (ZORVAN_SQL_ variables are not inherited). Its temporary
  // files go to TmpFolder(), so that the test sees what it leaves.
  Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::map<std::string, std::string>& environment = {}) {
    return tool_.Run(arguments, input, environment);
  }
  pid_t Spawn(const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment, int in, int out, int err) {
    return tool_.Spawn(arguments, environment, in, out, err);
  }
  static int Wait(pid_t child) { return tool_test::ToolProcess::Wait(child); }
  fs::path Work() const { return tool_.Work(); }
  fs::path TmpFolder() const { return tool_.TmpFolder(); }
  tool_test::ToolProcess& Tool() { return tool_; }

 private:
  tool_test::ToolProcess tool_;
};

// Every SQL type the SQLite driver describes differently, with a row of NULLs.
const char* const kEveryType =
    "create table t(si smallint, ti tinyint, i integer, bi bigint, r real, d double,\n"
    "  n numeric(10,2), vc varchar(5), tx text, dt date, tm time, ts timestamp, bl blob,\n"
    "  bo boolean);\n"
    "insert into t values (-7, 255, 2147483647, 9007199254740993, 0.1, -2.5e300, 1234.5,\n"
    "  'longer than five', 'long text', '2024-02-29', '23:59:58', '2024-02-29 12:34:56',\n"
    "  x'0102ff', 1);\n"
    "insert into t (si) values (NULL);\n"
    "select * from t;\n";

TEST_F(ZorvanSqlRun, EveryColumnTypeWithNullsAsCsvInBothDatabaseModes) {
  for (const char* mode : {"--csv", "--compiled"}) {
    const Outcome run = Run({"--csv", mode}, kEveryType);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "si,ti,i,bi,r,d,n,vc,tx,dt,tm,ts,bl,bo\r\n"
              "-7,255,2147483647,9007199254740993,0.1,-2.5e+300,1234.5,longer than five,long text,"
              "2024-02-29,23:59:58,2024-02-29 12:34:56,\\x0102ff,1\r\n"
              ",,,,,,,,,,,,,\r\n")
        << mode;
  }
}

TEST_F(ZorvanSqlRun, EveryColumnTypeWithNullsAsATable) {
  const Outcome run = Run({}, kEveryType);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("done\n1 row affected\n1 row affected\n\nsi   | ti   |"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n  -7 |  255 | 2147483647 | 9007199254740993 |  0.1 | -2.5e+300 |"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nNULL | NULL |       NULL |             NULL | NULL |      NULL |"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n(2 rows)\n"), std::string::npos) << run.out;
}

TEST_F(ZorvanSqlRun, AnEmptyResultShowsItsColumnsAndNoRows) {
  const Outcome run = Run({"-e", "create table e(a integer, bb text);\nselect * from e;"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "done\n\na | bb\n--+---\n(0 rows)\n");
  EXPECT_EQ(Run({"--csv", "-e", "select 1 as a where 0"}).out, "a\r\n");
}

TEST_F(ZorvanSqlRun, StatementsThatChangeRowsShowTheRowsAffected) {
  WriteAll(Work() / "change.sql",
           "create table c(a integer);\n"
           "insert into c values (1), (2), (3);\n"
           "update c set a = a + 10\n  where a > 1;\n"
           "delete from c;\n"
           "select count(*) as left_over from c;\n");
  const Outcome run = Run({"-f", (Work() / "change.sql").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "done\n3 rows affected\n2 rows affected\n3 rows affected\n\n"
            "left_over\n---------\n        0\n(1 row)\n");
}

TEST_F(ZorvanSqlRun, SeveralStatementsFromStandardInputRunInOrder) {
  const Outcome run = Run({"--csv"},
                          "select 'first' as a;\n"
                          "select 'second;' as b\n"
                          "  , 2 as c;\n"
                          "-- a comment\n"
                          "select 'third' as d");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a\r\nfirst\r\nb,c\r\nsecond;,2\r\nd\r\nthird\r\n");
}

TEST_F(ZorvanSqlRun, ASyntaxErrorShowsTheDiagnosticsAndStopsTheScriptUnlessToldToGoOn) {
  const std::string script = "select 1 as a;\nselec 2;\nselect 3 as b;\n";
  const Outcome stopped = Run({"--csv"}, script);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.out, "a\r\n1\r\n");
  EXPECT_NE(stopped.err.find("error: the statement \"selec 2\" failed\n"), std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("error: [HY000] "), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find("syntax error"), std::string::npos) << stopped.err;

  const Outcome going = Run({"--csv", "--keep-going"}, script);
  EXPECT_EQ(going.status, 1);
  EXPECT_EQ(going.out, "a\r\n1\r\nb\r\n3\r\n");
  EXPECT_EQ(going.err, stopped.err);
}

TEST_F(ZorvanSqlRun, ExecuteAndFileSourcesRunInOrderAndFailuresNameSourceAndLine) {
  WriteAll(Work() / "one.sql", "select 'f1' as a; select 'f2' as b;\n");
  WriteAll(Work() / "script.sql", "select 'ok' as c;\n\n-- a comment\nselect\n  nothing_here;\n");
  const std::string one = (Work() / "one.sql").string(), script = (Work() / "script.sql").string();
  const Outcome run = Run({"--csv", "-e", "select 'e1' as x; select 'e2' as y", "-f", one, "-e",
                           "select 'e3' as z", "--keep-going", "-f", script, "-e", "\nselec 1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "x\r\ne1\r\ny\r\ne2\r\na\r\nf1\r\nb\r\nf2\r\nz\r\ne3\r\nc\r\nok\r\n");
  EXPECT_NE(run.err.find(script + ":4: error: the statement \"select\" failed\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("-e#3:2: error: the statement \"selec 1\" failed\n"), std::string::npos)
      << run.err;
  const Outcome input = Run({"--csv"}, "select 1 as a;\n select 2 as b; selec 3;");
  EXPECT_NE(input.err.find("stdin:2: error: the statement \"selec 3\" failed"), std::string::npos)
      << input.err;
}

TEST_F(ZorvanSqlRun, LongValuesAreReadWholeUnlessCapped) {
  // Values past what a bound element holds, in one block with short ones.
  const std::string select =
      "with recursive k(n) as (select 1 union all select n + 1 from k where n < 4)\n"
      "  select n, printf('%.*c', n * 9000, 'y') as v, zeroblob(n * 70000) as b from k";
  const Outcome run = Run({"--csv", "--no-header", "-e", select});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, std::to_string(n) + "," + std::string(n * 9000, 'y') + ",\\x" +
                        std::string(n * 140000, '0') + "\r")
        << n;
  }
  const Outcome capped = Run({"--csv", "--max-value-size", "5", "-e", select});
  EXPECT_EQ(capped.status, 0) << capped.err;
  EXPECT_NE(capped.out.find("\r\n4,yyyyy,\\x0000000000\r\n"), std::string::npos) << capped.out;
  EXPECT_NE(capped.err.find("warning: column v: a value was cut to the 5 bytes of --max-value-size"),
            std::string::npos)
      << capped.err;
}

TEST_F(ZorvanSqlRun, ControlCharactersAreEscapedInATableAndExactInCsv) {
  const std::string select = "select 'x' || char(27) || '[31m' || char(10) || 'y' as v";
  EXPECT_EQ(Run({"-e", select}).out, "v\n------------\nx\\x1b[31m\\ny\n(1 row)\n");
  EXPECT_EQ(Run({"--csv", "-e", select}).out, "v\r\n\"x\x1b[31m\ny\"\r\n");
}

TEST_F(ZorvanSqlRun, DatesTheDriverKeepsAsTextShowAsItsText) {
  // SQLite keeps any text in a DATE column: a typed conversion would make it NULL.
  const Outcome run = Run({"--csv", "-e",
                           "create table d(day date, at timestamp);\n"
                           "insert into d values ('2024-13-45', '2024-02-30 25:00:00'), ('2024-02-29', NULL);\n"
                           "select day, at from d"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "day,at\r\n2024-13-45,2024-02-30 25:00:00\r\n2024-02-29,\r\n");
}

TEST_F(ZorvanSqlRun, OutputFormatsAndTheirOptions) {
  const std::string select = "select 1 as n, 'a b' as t, NULL as z union all select 22, 'c', 'd'";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--format", "tsv"}, "n\tt\tz\n1\ta b\t\n22\tc\td\n"},
      {{"--format", "json"}, "{\"n\":1,\"t\":\"a b\",\"z\":null}\n{\"n\":22,\"t\":\"c\",\"z\":\"d\"}\n"},
      {{"--format", "vertical", "--null", "-"},
       "-[ RECORD 1 ]-\nn | 1\nt | a b\nz | -\n-[ RECORD 2 ]-\nn | 22\nt | c\nz | d\n(2 rows)\n"},
      {{"--format", "aligned", "--no-header", "--quiet"}, " 1 | a b | NULL\n22 | c   | d\n"},
      {{"--format=csv", "--null", "NULL"}, "n,t,z\r\n1,a b,NULL\r\n22,c,d\r\n"},
  };
  for (const auto& [options, expected] : cases) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-e", select});
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 0) << options[1] << ": " << run.err;
    EXPECT_EQ(run.out, expected) << options[1];
  }
  const Outcome toFile = Run({"-o", (Work() / "out.txt").string(), "--csv", "-e", select});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadAll(Work() / "out.txt"), "n,t,z\r\n1,a b,\r\n22,c,d\r\n");
  const Outcome unwritable = Run({"-o", (Work() / "no" / "out.txt").string(), "-e", select});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write " + (Work() / "no" / "out.txt").string() +
                                ": No such file or directory"),
            std::string::npos)
      << unwritable.err;
}

TEST_F(ZorvanSqlRun, VersionDataSourceFromTheEnvironmentAndDatabaseFileErrors) {
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind(std::string("zorvan-sql ") + ZORVAN_VERSION + "\nZorvanODBC plug-in " +
                                  ZORVAN_VERSION + " (", 0),
            0u)
      << version.out;

  const Outcome fromEnvironment = Run({"-e", "select 1"}, "", {{"ZORVAN_SQL_DSN", "NoSuchSource"}});
  EXPECT_EQ(fromEnvironment.status, 1);
  EXPECT_NE(fromEnvironment.err.find("connecting to NoSuchSource failed"), std::string::npos)
      << fromEnvironment.err;

  WriteAll(Work() / "text.db", "not a database at all");
  const std::pair<std::string, std::string> cases[] = {
      {(Work() / "none" / "x.db").string(), "cannot be made in " + (Work() / "none").string() +
                                                ": No such file or directory"},
      {(Work() / "text.db").string(), "not an SQLite database"},
      {Work().string(), "Is a directory"},
  };
  for (const auto& [file, reason] : cases) {
    const Outcome run = Run({"--database", file, "-e", "select 1"});
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_NE(run.err.find("error: --database " + file + ": " + reason), std::string::npos) << run.err;
  }
}

TEST_F(ZorvanSqlRun, AMissingDataSourceFailsWithTheDriverManagersDiagnostics) {
  const Outcome run = Run({"--dsn", "NoSuchSource", "-e", "select 1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("error: connecting to NoSuchSource failed\nerror: [IM002] "),
            std::string::npos)
      << run.err;

  const Outcome file = Run({"-f", (Work() / "missing.sql").string()});
  EXPECT_EQ(file.status, 1);
  EXPECT_NE(file.err.find("cannot read " + (Work() / "missing.sql").string() +
                          ": No such file or directory\n"),
            std::string::npos)
      << file.err;
  EXPECT_EQ(Run({"--block-size", "0"}).status, 2);
  // A host string would cut it: refused rather than sent wrong.
  const Outcome longPassword = Run({"--password", std::string(256, 'p'), "-e", "select 1"});
  EXPECT_EQ(longPassword.status, 2);
  EXPECT_NE(longPassword.err.find("the password is longer than"), std::string::npos);
  EXPECT_EQ(longPassword.err.find("ppp"), std::string::npos);
}

TEST_F(ZorvanSqlRun, CsvQuotesCommasQuotesAndNewlines) {
  const Outcome run = Run({"--csv", "-e",
                           "select 'a,b' as \"x,y\", 'say \"hi\"' as q, 'two' || char(10) || 'lines' "
                           "as n, 'cr' || char(13) as r, '' as e, NULL as z, 'plain' as p"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\"x,y\",q,n,r,e,z,p\r\n"
            "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\",\"\",,plain\r\n");
}

TEST_F(ZorvanSqlRun, RowsArriveInBlocksOfTheBlockSize) {
  const std::string script =
      "create table s(n integer, w text);\n"
      "insert into s with recursive k(n) as (select 1 union all select n + 1 from k where n < 2500)\n"
      "  select n, 'w' || n from k;\n"
      "select n, w from s order by n;\n";
  for (const char* blockSize : {"7", "1000", "5000"}) {
    const Outcome run = Run({"--csv", "--block-size", blockSize}, script);
    EXPECT_EQ(run.status, 0) << run.err;
    // Not a terminal: no progress line.
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "n,w\r");
    int expected = 1;
    for (; std::getline(lines, line); ++expected)
      ASSERT_EQ(line, std::to_string(expected) + ",w" + std::to_string(expected) + "\r")
          << "block size " << blockSize;
    EXPECT_EQ(expected, 2501) << "block size " << blockSize;
  }
  const Outcome timed = Run({"--block-size", "7", "--timing"}, script);
  EXPECT_NE(timed.out.find("\n(2500 rows)\n"), std::string::npos);
  // One time for each of the three statements, on standard error only.
  int times = 0;
  for (auto at = timed.err.find("time: "); at != std::string::npos; at = timed.err.find("time: ", at + 1))
    ++times;
  EXPECT_EQ(times, 3) << timed.err;
}

TEST_F(ZorvanSqlRun, CatalogListingsOfADatabaseFileThatIsKept) {
  const std::string database = (Work() / "kept.db").string();
  ASSERT_EQ(Run({"--database", database, "-e", "create table kept(id integer, label text)"}).status, 0);

  const Outcome tables = Run({"--database", database, "--tables", "--csv"});
  EXPECT_EQ(tables.status, 0) << tables.err;
  EXPECT_NE(tables.out.find("TABLE_CAT,TABLE_SCHEM,TABLE_NAME,TABLE_TYPE,REMARKS\r\n"),
            std::string::npos)
      << tables.out;
  EXPECT_NE(tables.out.find(",kept,TABLE,"), std::string::npos) << tables.out;

  const Outcome columns = Run({"--database", database, "--columns", "kept", "--csv"});
  EXPECT_EQ(columns.status, 0) << columns.err;
  EXPECT_NE(columns.out.find(",kept,id,"), std::string::npos) << columns.out;
  EXPECT_NE(columns.out.find(",kept,label,"), std::string::npos) << columns.out;
}

TEST_F(ZorvanSqlRun, AConnectionStringNamesTheDriverAndItsAttributes) {
  const std::string database = (Work() / "by-string.db").string();
  const Outcome run = Run({"--csv", "--connect",
                           std::string("DRIVER={") + ZORVAN_SQLITE_DRIVER + "};Database=" + database,
                           "-e", "create table made(a integer);\nselect count(*) as n from made;"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "n\r\n0\r\n");
  EXPECT_TRUE(fs::exists(database));
  EXPECT_TRUE(fs::is_empty(TmpFolder()));

  const Outcome refused = Run({"--connect", "DSN=Named", "-e", "select 1"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("use --dsn"), std::string::npos) << refused.err;
}

// A machine's own configuration in `folder`, in the form of the build's driver manager: the
// variables that point the driver manager at it.
std::map<std::string, std::string> MachineConfiguration(const fs::path& folder,
                                                        const std::string& drivers,
                                                        const std::string& sources) {
  const std::string odbcinst = (folder / "odbcinst.ini").string();
  const std::string odbc = (folder / "odbc.ini").string();
  WriteAll(odbcinst, drivers);
  WriteAll(odbc, sources);
#ifndef ZORVAN_IODBC
  return {{"ODBCSYSINI", folder.string()}, {"ODBCINI", odbc}};
#else
  return {{"ODBCINSTINI", odbcinst}, {"SYSODBCINSTINI", odbcinst}, {"ODBCINI", odbc},
          {"SYSODBCINI", odbc}, {"ODBCSYSINI", folder.string()}};
#endif
}

// A machine's configuration in `folder` with the SQLite3 driver, its data source Traced on
// `database`, and the driver manager's trace on, into folder/trace.log. unixODBC takes its trace
// from odbcinst.ini, iODBC from odbc.ini, which also lists the drivers and data sources it knows.
std::map<std::string, std::string> TracedConfiguration(const fs::path& folder,
                                                       const fs::path& database) {
  const std::string trace = "[ODBC]\nTrace = Yes\nTraceFile = " + (folder / "trace.log").string() + "\n";
  const std::string source = "[Traced]\nDriver = SQLite3\nDatabase = " + database.string() + "\n";
#ifndef ZORVAN_IODBC
  return MachineConfiguration(folder, trace + "[SQLite3]\nDriver = " + ZORVAN_SQLITE_DRIVER + "\n",
                              source);
#else
  return MachineConfiguration(folder,
                              "[ODBC Drivers]\nSQLite3 = Installed\n[SQLite3]\nDriver = " +
                                  std::string(ZORVAN_SQLITE_DRIVER) + "\n",
                              trace + "[ODBC Data Sources]\nTraced = SQLite3\n" + source);
#endif
}

TEST_F(ZorvanSqlRun, DriversAndDataSourcesOfTheMachinesConfiguration) {
  const fs::path config = Work() / "config";
  fs::create_directory(config);
  // iODBC lists only the sections that name the drivers and the data sources, and answers a
  // driver's entry there rather than its attributes.
#ifndef ZORVAN_IODBC
  const std::string listed = "[FakeDriver]\n", sourcesListed = "", driverLine =
      "FakeDriver: Description=not a real one; Driver=/nowhere.so\n";
#else
  const std::string listed = "[ODBC Drivers]\nFakeDriver = Installed\n[FakeDriver]\n",
                    sourcesListed = "[ODBC Data Sources]\nMySource = FakeDriver\n",
                    driverLine = "FakeDriver: Installed\n";
#endif
  const auto environment = MachineConfiguration(
      config, listed + "Description = not a real one\nDriver = /nowhere.so\n",
      sourcesListed + "[MySource]\nDescription = mine\nDriver = FakeDriver\n");

  const Outcome drivers = Run({"--list-drivers"}, "", environment);
  EXPECT_EQ(drivers.status, 0) << drivers.err;
  EXPECT_EQ(drivers.out, driverLine);
  const Outcome sources = Run({"--list-dsns"}, "", environment);
  EXPECT_EQ(sources.status, 0) << sources.err;
  EXPECT_EQ(sources.out, "MySource: FakeDriver\n");
}

TEST_F(ZorvanSqlRun, AnInterruptionOrAClosedPipeStillRemovesThePrivateConfiguration) {
  // Ctrl-C while the tool waits for the next statement on its input.
  int input[2];
  int answer[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(answer, O_CLOEXEC), 0);
  const int err = open((Work() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t waiting = Spawn({"--csv"}, {}, input[0], answer[1], err);
  close(input[0]);
  close(answer[1]);
  ASSERT_EQ(write(input[1], "select 1 as a;\n", 15), 15);
  // The answer, read as it comes; the deadline is only for a tool that never answers.
  std::string answered;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (answered != "a\r\n1\r\n" && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{answer[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    char bytes[64];
    const ssize_t got = read(answer[0], bytes, sizeof bytes);
    if (got <= 0) break;
    answered.append(bytes, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(answered, "a\r\n1\r\n");
  // Interrupted only once it waits for its input again (its main thread in read(2) on
  // descriptor 0, or in poll(2) or ppoll(2)): during a statement Ctrl-C cancels that.
  const fs::path syscall = fs::path("/proc") / std::to_string(waiting) / "syscall";
  const auto waitsForInput = [&] {
    const std::string now = ReadAll(syscall);
    for (const char* call : {"0 0x0 ", "7 ", "271 "})
      if (now.rfind(call, 0) == 0) return true;
    return false;
  };
  while (!waitsForInput() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(waitsForInput()) << ReadAll(syscall);
  kill(waiting, SIGINT);
  EXPECT_EQ(Wait(waiting), 130);
  close(input[1]);
  close(answer[0]);
  close(err);
  EXPECT_NE(ReadAll(Work() / "stderr").find("interrupted"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(TmpFolder()));

  // A reader that stops early, as `| head` does.
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const int in = open("/dev/null", O_RDONLY);
  const pid_t writing = Spawn({"--csv", "-e",
                               "with recursive k(n) as (select 1 union all select n + 1 from k "
                               "where n < 200000) select n from k"},
                              {}, in, output[1], output[1]);
  close(output[1]);
  char some[16];
  EXPECT_GT(read(output[0], some, sizeof some), 0);
  close(output[0]);
  EXPECT_EQ(Wait(writing), 1);
  close(in);
  EXPECT_TRUE(fs::is_empty(TmpFolder()));
}

// Everything under `folder` that holds `secret`.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& secret) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && ReadAll(entry.path()).find(secret) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

TEST_F(ZorvanSqlRun, ThePasswordAppearsInNoOutputAndNoFileLeftBehind) {
  const std::string secret = "Zx9-not-to-be-seen-Qw";
  const std::string database = (Work() / "secret.db").string();
  const std::string driverString =
      std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=" + database;
  const std::vector<std::vector<std::string>> runs = {
      {"--database", database, "-u", "someone", "--password", secret, "-e", "select 1"},
      {"--database", database, "-e", "select 1"},  // from the environment
      {"--database", database, "-e", "selec 1"},   // a failure's diagnostics
      {"--dsn", "NoSuchSource", "-u", "someone", "--password", secret, "-e", "select 1"},
      {"--connect", driverString, "-u", "someone", "-e", "select 1"},
      {"--connect", driverString + ";PWD={" + secret + "}", "-e", "select 1"},
  };
  for (const auto& arguments : runs) {
    const Outcome run = Run(arguments, "", {{"ZORVAN_SQL_PASSWORD", secret}});
    EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
    EXPECT_EQ(FilesHolding(Work(), secret), std::vector<std::string>{}) << arguments[0];
    // The private configuration and everything in it went with the tool.
    EXPECT_TRUE(fs::is_empty(TmpFolder())) << arguments[0];
  }
}

TEST_F(ZorvanSqlRun, AMachinesTraceGetsNoPasswordEither) {
  const std::string secret = "Tr4ce-not-to-see";
  const fs::path config = Work() / "traced";
  fs::create_directory(config);
  auto environment = TracedConfiguration(config, Work() / "traced.db");
  environment["ZORVAN_SQL_PASSWORD"] = secret;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--dsn", "Traced", "-e", "select 1"},
        std::vector<std::string>{"--connect", "DRIVER=SQLite3;Database=" + (Work() / "traced.db").string(),
                                 "-e", "select 1"}}) {
    const Outcome run = Run(arguments, "", environment);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(config / "trace.log"));
    EXPECT_TRUE(host::TraceShows(ReadAll(config / "trace.log"), "SQLConnect"));
    EXPECT_EQ(FilesHolding(Work(), secret), std::vector<std::string>{}) << arguments[0];
  }
}

// The blocks as the driver manager sees them: one fetch call for each block of rows, and one that
// finds no more.
TEST_F(ZorvanSqlRun, TheBlockSizeIsTheNumberOfRowsEachFetchAsksFor) {
  const std::string script =
      "create table s(n integer);\n"
      "insert into s with recursive k(n) as (select 1 union all select n + 1 from k where n < 2500)\n"
      "  select n from k;\n"
      "select n from s;\n";
  for (const int blockSize : {7, 1000, 2500}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    const fs::path config = Work() / ("traced-" + std::to_string(blockSize));
    fs::create_directory(config);
    const auto environment = TracedConfiguration(config, config / "blocks.db");
    const Outcome run =
        Run({"--dsn", "Traced", "--csv", "--block-size", std::to_string(blockSize)}, script,
            environment);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string traced = ReadAll(config / "trace.log");
    const int fetches = host::TraceCount(traced, "SQLFetch") +
                        host::TraceCount(traced, "SQLFetchScroll") +
                        host::TraceCount(traced, "SQLExtendedFetch");
    const int blocks = (2500 + blockSize - 1) / blockSize;
    EXPECT_GE(fetches, blocks);
    EXPECT_LE(fetches, blocks + 1);
  }
}

// The SQLite driver reads no value of a row inside a block: text still comes in blocks, and only
// the rows holding a value longer than its element are fetched again, alone.
TEST_F(ZorvanSqlRun, TextComesInBlocksAndOnlyARowWithALongValueIsFetchedAgain) {
  const fs::path config = Work() / "traced-text";
  fs::create_directory(config);
  const auto environment = TracedConfiguration(config, config / "text.db");
  // Rows 10 and 1500 hold values longer than a string element (300 characters), row 1500 also
  // one longer than a text element; after row 10 the column takes text elements.
  const std::string script =
      "create table s(n integer, w text, v varchar(5));\n"
      "insert into s with recursive k(n) as (select 1 union all select n + 1 from k where n < 2500)\n"
      "  select n, case n when 10 then printf('%.*c', 300, 'a') when 1500 then printf('%.*c', 20000, 'b')\n"
      "    else 'w' || n end, case n when 1500 then printf('%.*c', 300, 'c') when 7 then NULL else 'v' end\n"
      "  from k;\n"
      "select n, w, v from s order by n;\n";
  // Blocks of 500 rows: two text columns' elements still fit 16 MiB a block.
  const Outcome run = Run({"--dsn", "Traced", "--csv", "--no-header", "--block-size", "500"}, script,
                          environment);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (int n = 1; n <= 2500; ++n) {
    const std::string w = n == 10 ? std::string(300, 'a') : n == 1500 ? std::string(20000, 'b')
                                                                    : "w" + std::to_string(n);
    const std::string v = n == 1500 ? std::string(300, 'c') : n == 7 ? "" : "v";
    expected += std::to_string(n) + "," + w + "," + v + "\r\n";
  }
  // Compared without printing 2 MB on failure.
  EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes, " << expected.size() << " expected";
  const std::string traced = ReadAll(config / "trace.log");
  // Five blocks and the end; the first and third blocks again, as a column outgrew its string
  // elements in each; and row 1500 alone, its value longer than a text element.
  EXPECT_EQ(host::TraceCount(traced, "SQLFetch") + host::TraceCount(traced, "SQLFetchScroll") +
                host::TraceCount(traced, "SQLExtendedFetch"),
            5 + 1 + 2 + 1);
}

// A value read again whole is counted once in what the host replaced (U+0110's UTF-8 bytes
// hold 0x90, which Windows-1252 lacks), however its first bytes came in the block.
TEST_F(ZorvanSqlRun, WhatTheHostReplacedInALongValueIsCountedOnce) {
  const Outcome run = Run({"--charset", "classic", "--csv", "--no-header", "-e",
                           "select replace(printf('%.*c', 200, 'x'), 'x', char(272)) as a"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: the host replaced 200 characters that its Mac Roman cannot hold with '?'\n");
}

// SQLite keeps any text in a column declared a number, longer than the number's element: the
// driver cannot move to its row within the block, which is fetched again from there.
TEST_F(ZorvanSqlRun, ALongTextInANumberColumnIsReadWhole) {
  const Outcome run = Run({"--csv", "--no-header", "-e",
                           "create table i(n integer); insert into i values (1), (printf('%.*c', 300, 'x')), (3);"
                           "select n from i"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\r\n" + std::string(300, 'x') + "\r\n3\r\n");
}

// The driver manager traces every argument of a connect, the password among them: the private
// configuration the tool uses keeps the trace off.
TEST(OdbcSandboxWithoutTrace, TheDriverManagerWritesNoTrace) {
  host::OdbcSandbox sandbox(ZORVAN_CONFIG_DIR, ZORVAN_SQLITE_DRIVER, false);
  {
    PlainOdbc plain(std::string("DRIVER=") + ZORVAN_SQLITE_DRIVER + ";Database=" + sandbox.DatabasePath() + ";");
    plain.Exec("select 1");
  }
  EXPECT_EQ(sandbox.TakeTrace(), "");
  EXPECT_FALSE(fs::exists(fs::path(sandbox.Folder()) / "trace.log"));
}

}  // namespace
