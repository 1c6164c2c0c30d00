// The query tool's own logic, without the plug-in: splitting scripts, CSV quoting, the table
// layout, the command line and the progress line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "connection_string.h"
#include "csv_printer.h"
#include "json_printer.h"
#include "meta_command.h"
#include "options.h"
#include "printers.h"
#include "progress.h"
#include "script.h"
#include "table_printer.h"

namespace zorvan_sql {
namespace {

// One script and the statements it must give, in order. Each statement carries the line, counted
// from 1, on which its own text starts.
struct SplitCase {
  const char* label;
  const char* script;
  std::vector<SqlStatement> statements;
};

TEST(ZorvanSqlScript, ASemicolonOutsideQuotesAndCommentsEndsAStatement) {
  const SplitCase cases[] = {
      {"one a line", "select 1;\nselect 2;\n", {{"select 1", 1}, {"select 2", 2}}},
      {"several on one line", "select 2; select 3;", {{"select 2", 1}, {"select 3", 1}}},
      {"over lines", "select\n  1\n;\n", {{"select\n  1", 1}}},
      {"the last needs none", "select 1; select 2", {{"select 1", 1}, {"select 2", 1}}},
      {"CRLF", "select 1;  \r\nselect 2;\r\n", {{"select 1", 1}, {"select 2", 2}}},
      {"literal", "select 'a;\nb'; x", {{"select 'a;\nb'", 1}, {"x", 2}}},
      {"quoted identifier", "select \"x;\"; y", {{"select \"x;\"", 1}, {"y", 1}}},
      {"backquoted identifier", "select `x;`; y", {{"select `x;`", 1}, {"y", 1}}},
      {"doubled quote", "select 'it''s;';", {{"select 'it''s;'", 1}}},
      {"dashes in a literal", "select '--';", {{"select '--'", 1}}},
      {"line comment", "select 1 -- not; this\n, 2;", {{"select 1 -- not; this\n, 2", 1}}},
      {"block comment", "select /* ; */ 1;", {{"select /* ; */ 1", 1}}},
      {"nested block comment", "select /* /* ; */ ; */ 1;", {{"select /* /* ; */ ; */ 1", 1}}},
      {"comments before are dropped", "-- a comment\n/* and\n;another */ select 1;",
       {{"select 1", 3}}},
      {"dollar quote", "create function f() as $$ a; b $$; x", {{"create function f() as $$ a; b $$", 1}, {"x", 1}}},
      {"tagged dollar quote", "select $q$ $$; $q$;", {{"select $q$ $$; $q$", 1}}},
      {"a parameter is no dollar quote", "select $1; x", {{"select $1", 1}, {"x", 1}}},
      {"nothing but blanks and comments", "\n;\n  ;\n-- nothing\n/* */", {}},
      {"line of the statement's start", "\n\n  select\n1;\n\nselect 2;", {{"select\n1", 3}, {"select 2", 6}}},
  };
  for (const SplitCase& c : cases) {
    const auto statements = SplitScript(c.script);
    // The size is asserted, not just expected, because the loop below indexes both lists and would
    // run past the end of a shorter one.
    ASSERT_EQ(statements.size(), c.statements.size()) << c.label;
    for (std::size_t i = 0; i < statements.size(); ++i) {
      EXPECT_EQ(statements[i].sql, c.statements[i].sql) << c.label;
      EXPECT_EQ(statements[i].line, c.statements[i].line) << c.label;
    }
  }
}

// Line() takes the script one line at a time, without its line end, and returns the statements
// which that line completes. Pending() tells whether something is still open between lines.
TEST(ZorvanSqlScript, PendingWhileAStatementOrALiteralIsOpen) {
  ScriptSplitter splitter;
  EXPECT_FALSE(splitter.Pending());
  EXPECT_TRUE(splitter.Line("-- only a comment").empty());
  EXPECT_FALSE(splitter.Pending());
  EXPECT_TRUE(splitter.Line("select 'a").empty());
  EXPECT_TRUE(splitter.Pending());
  // The quote closes the literal opened on the line before, so this semicolon is outside it and
  // ends the statement.
  EXPECT_EQ(splitter.Line("b';").size(), 1u);
  EXPECT_FALSE(splitter.Pending());
  EXPECT_TRUE(splitter.Line("/* open").empty());
  // An open block comment counts as pending even with no statement begun, whereas the finished
  // line comment above did not.
  EXPECT_TRUE(splitter.Pending());
  // Discard has to forget the open comment as well as the text. If it did not, the next line would
  // still be inside the comment and would give no statement.
  splitter.Discard();
  EXPECT_FALSE(splitter.Pending());
  EXPECT_EQ(splitter.Line("select 1;").size(), 1u);
}

// A comma, a quote, a CR or an LF brings on the quotes, and a quote inside is doubled; blanks at
// the ends do not. The empty string is quoted too, so that it differs from NULL.
TEST(ZorvanSqlCsv, FieldsAreQuotedAsRfc4180Says) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"", "\"\""},  // an empty string, apart from NULL's empty field
      {" spaces ", " spaces "},
  };
  for (const auto& [value, field] : cases) EXPECT_EQ(CsvField(value), field) << value;
}

TEST(ZorvanSqlCsv, ARecordPerRowWithNullAsAnEmptyFieldOrTheNullText) {
  std::ostringstream out;
  CsvPrinter printer(out);
  printer.Begin({{"id", 4, true}, {"name, full", 12, false}});
  printer.Rows({{Value("1"), Value("x\"y\x1b")}, {std::nullopt, Value("")}});
  // End and Affected write nothing in this format: the expected text holds records only, so a
  // program reading it meets no count lines.
  printer.End(2, true);
  printer.Affected(3);
  // The escape character goes out as it is, unlike in a table. The last record is a NULL, which
  // leaves its field empty, followed by an empty string written as two quotes.
  EXPECT_EQ(out.str(), "id,\"name, full\"\r\n1,\"x\"\"y\x1b\"\r\n,\"\"\r\n");

  std::ostringstream styled;
  // The style holds the text for NULL, then whether to print the header, then whether to be quiet.
  CsvPrinter noHeader(styled, OutputStyle{std::string("-"), false, false});
  noHeader.Begin({{"id", 4, true}});
  noHeader.Rows({{std::nullopt}});
  EXPECT_EQ(styled.str(), "-\r\n");
}

// Widths are taken from the escaped text of all the rows, so nothing can be printed before End.
// The second column is 7 wide because the tab and the newline of its last value each take two
// characters: a\tb\nc.
TEST(ZorvanSqlTable, ColumnsAlignOnTheWholeResultWithNumbersOnTheRight) {
  std::ostringstream out;
  TablePrinter printer(out, {});
  printer.Begin({{"n", 4, true}, {"word", 12, false}});
  printer.Rows({{Value("1"), Value("é")}, {Value("1234"), std::nullopt}});
  printer.Rows({{std::nullopt, Value("a\tb\nc")}});  // a later block widens the columns
  printer.End(3, true);
  printer.Affected(1);
  // A count of -1 stands for a statement without a row count and prints "done".
  printer.Affected(-1);
  // From the second result on, a blank line separates it from the output before.
  printer.Begin({{"x", 12, false}});
  printer.End(0, true);
  printer.Begin({{"x", 12, false}});
  printer.Rows({{Value("1")}});
  // With false as its second argument End reports an incomplete result, so the count line reads
  // "stopped after" in place of the plain count.
  printer.End(1, false);
  EXPECT_EQ(out.str(),
            "n    | word\n"
            "-----+--------\n"
            "   1 | é\n"
            "1234 | NULL\n"
            "NULL | a\\tb\\nc\n"
            "(3 rows)\n"
            "1 row affected\n"
            "done\n"
            "\n"
            "x\n"
            "-\n"
            "(0 rows)\n"
            "\n"
            "x\n"
            "-\n"
            "1\n"
            "(stopped after 1 row)\n");
}

TEST(ZorvanSqlTable, AResultLargerThanMemoryAllowsTakesTheWidthsOfTheRowsHeldAndSaysSo) {
  std::ostringstream out;
  // The third argument limits the memory for rows held back. The first two rows fit and fix the
  // first column at 3, the length of "abc"; "abcd" comes later and pushes its separator one place
  // to the right, since the lines already laid out cannot change.
  TablePrinter printer(out, {}, 100);
  printer.Begin({{"c", 12, false}, {"d", 12, false}});
  printer.Rows({{Value("ab"), Value("z")}, {Value("abc"), Value("z")}});
  printer.Rows({{Value("abcd"), Value("z")}});
  printer.End(3, true);
  EXPECT_EQ(out.str(),
            "c   | d\n----+--\nab  | z\nabc | z\nabcd | z\n"
            "(3 rows); the widths come from the first 2 rows, which fit in memory\n");
}

TEST(ZorvanSqlTable, ControlCharactersAreEscapedSoThatNoValueDrivesTheTerminal) {
  // The value with the NUL is built with its length, 8, because a string made from the bare
  // literal would stop at the NUL. A backslash is left single, so a cell showing \t may hold a tab
  // or those two characters.
  const std::pair<std::string, std::string> cases[] = {
      {"plain é", "plain é"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"x\x1b[31mred", "x\\x1b[31mred"},
      {std::string("nul\0bel\x07", 8), "nul\\x00bel\\x07"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b", "csi\\u009b"},  // C1, in UTF-8
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [value, cell] : cases) EXPECT_EQ(CellText(value), cell) << value;
}

// The width is 6, from the text "(null)", so 12 gets four blanks before it. Quiet removes both the
// row count and the affected line.
TEST(ZorvanSqlTable, QuietLeavesOutCountsAndNoHeaderTheNames) {
  std::ostringstream out;
  TablePrinter printer(out, OutputStyle{std::string("(null)"), false, true});
  printer.Begin({{"n", 4, true}});
  printer.Rows({{Value("12")}, {std::nullopt}});
  printer.End(2, true);
  printer.Affected(5);
  EXPECT_EQ(out.str(), "    12\n(null)\n");
}

TEST(ZorvanSqlFormats, TsvJsonAndVertical) {
  const std::vector<Column> columns = {{"n", 4, true}, {"t", 12, false}};
  const std::vector<Row> rows = {{Value("-1.5e3"), Value("a\tb\\\n\"q\"")}, {std::nullopt, Value("")},
                                 {Value("NaN"), Value("\x01")}};
  // Every format gets the same calls with the same rows, so the expected texts differ only by
  // format and style.
  auto print = [&](Format format, const OutputStyle& style) {
    std::ostringstream out;
    auto printer = MakePrinter(format, out, style);
    printer->Begin(columns);
    printer->Rows(rows);
    printer->End(3, true);
    printer->Affected(2);
    return out.str();
  };
  // Tab, newline and backslash are escaped here, while quotes and other control characters are
  // not. By default NULL and the empty string both give an empty field.
  EXPECT_EQ(print(Format::kTsv, {}), "n\tt\n-1.5e3\ta\\tb\\\\\\n\"q\"\n\t\nNaN\t\x01\n");
  // With \N as the NULL text the two can be told apart. A value that really holds \N cannot be
  // mistaken for it, because its backslash would be doubled.
  EXPECT_EQ(print(Format::kTsv, OutputStyle{std::string("\\N"), false, false}),
            "-1.5e3\ta\\tb\\\\\\n\"q\"\n\\N\t\nNaN\t\x01\n");
  // One object per line, with no count lines. The number is copied as written, -1.5e3, and not
  // converted; NaN has no JSON number form and becomes a string.
  EXPECT_EQ(print(Format::kJson, {}),
            "{\"n\":-1.5e3,\"t\":\"a\\tb\\\\\\n\\\"q\\\"\"}\n"
            "{\"n\":null,\"t\":\"\"}\n"
            "{\"n\":\"NaN\",\"t\":\"\\u0001\"}\n");
  // Values are escaped as in table cells, so the backslash stays single before the \n of the
  // newline. An empty value leaves no blank after the bar.
  EXPECT_EQ(print(Format::kVertical, {}),
            "-[ RECORD 1 ]-\nn | -1.5e3\nt | a\\tb\\\\n\"q\"\n"
            "-[ RECORD 2 ]-\nn | NULL\nt |\n"
            "-[ RECORD 3 ]-\nn | NaN\nt | \\x01\n"
            "(3 rows)\n2 rows affected\n");
}

TEST(ZorvanSqlFormats, JsonNumbersAreThoseJsonWrites) {
  for (const char* number : {"0", "-1", "12.50", "1e-7", "-0.5E+3"}) EXPECT_TRUE(IsJsonNumber(number)) << number;
  // JSON allows no leading zero, needs digits on both sides of the point and after the exponent
  // sign, and knows no NaN, infinity or hexadecimal. Written without quotes, any of these would
  // make the line invalid.
  for (const char* text : {"", "-", "01", "1.", ".5", "1e", "NaN", "inf", "1,5", "0x10", " 1"})
    EXPECT_FALSE(IsJsonNumber(text)) << text;
}

TEST(ZorvanSqlMetaCommand, EachCommandAndQuit) {
  using Kind = MetaCommand::Kind;
  // The words quit and exit work without a backslash, in either case and with a semicolon, but
  // only as the whole line: "quitter" is left to be SQL. An unknown command returns its name
  // without what follows it, for use in the error message.
  const std::tuple<const char*, Kind, const char*> cases[] = {
      {"select 1;", Kind::kNone, ""},
      {"  \\q  ", Kind::kQuit, ""},
      {"quit", Kind::kQuit, ""},
      {"EXIT;", Kind::kQuit, ""},
      {"\\dt", Kind::kTables, ""},
      {"\\d", Kind::kTables, ""},
      {"\\d  people ", Kind::kDescribe, "people"},
      {"\\format csv", Kind::kFormat, "csv"},
      {"\\x", Kind::kVertical, ""},
      {"\\timing", Kind::kTiming, ""},
      {"\\?", Kind::kHelp, ""},
      {"\\frob x", Kind::kUnknown, "\\frob"},
      {"quitter", Kind::kNone, ""},
  };
  for (const auto& [line, kind, argument] : cases) {
    const MetaCommand command = ParseMetaCommand(line);
    EXPECT_EQ(command.kind, kind) << line;
    EXPECT_EQ(command.argument, argument) << line;
  }
}

// Stands in for the process environment with a map, so that variables set on the machine running
// the tests cannot change a result. A name not in the map gives nullopt, which is different from a
// variable set to an empty text.
ParsedOptions Parse(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {}) {
  return ParseOptions(arguments, [&](const std::string& name) -> std::optional<std::string> {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  });
}

TEST(ZorvanSqlOptions, ValuesComeFromOptionsOrTheEnvironment) {
  const ParsedOptions parsed =
      Parse({"--dsn", "Sales", "-e", "select 1", "-f", "a.sql", "--execute=select 2", "--csv", "--block-size=7",
             "--keep-going", "--password", "from-option", "--timing", "--compiled"},
            {{"ZORVAN_SQL_USER", "env-user"}, {"ZORVAN_SQL_PASSWORD", "from-env"}});
  ASSERT_EQ(parsed.error, "");
  const Options& o = parsed.options;
  EXPECT_EQ(o.dsn, "Sales");
  // Statements and files share one list in command line order, whichever spelling was used, so a
  // script file can run between two statements.
  ASSERT_EQ(o.sources.size(), 3u);
  EXPECT_EQ(o.sources[0].text, "select 1");
  EXPECT_FALSE(o.sources[0].file);
  EXPECT_EQ(o.sources[1].text, "a.sql");
  EXPECT_TRUE(o.sources[1].file);
  EXPECT_EQ(o.sources[2].text, "select 2");
  EXPECT_EQ(o.format, Format::kCsv);
  EXPECT_TRUE(o.keepGoing);
  EXPECT_TRUE(o.timing);
  EXPECT_TRUE(o.compiled);
  EXPECT_EQ(o.blockSize, 7);
  EXPECT_EQ(o.user, "env-user");
  EXPECT_EQ(o.password, "from-option");  // the option wins over the environment
  // Naming a data source switches the embedded one off; without any source, or with --database,
  // the embedded one is used.
  EXPECT_FALSE(o.Embedded());

  const Options defaults = Parse({}).options;
  EXPECT_EQ(defaults.blockSize, 1000);
  EXPECT_TRUE(defaults.Embedded());
  EXPECT_TRUE(Parse({"--database", "/tmp/x.db"}).options.Embedded());
  EXPECT_EQ(Parse({"--columns", "t"}).options.columnsOf, std::optional<std::string>("t"));
  // The environment's data source serves when the command line names none.
  EXPECT_EQ(Parse({}, {{"ZORVAN_SQL_DSN", "Env"}}).options.dsn, "Env");
  EXPECT_EQ(Parse({"--dsn", "Mine"}, {{"ZORVAN_SQL_DSN", "Env"}}).options.dsn, "Mine");
  // A --database on the command line also beats the environment's data source, and the two
  // together are not reported as a conflict.
  EXPECT_TRUE(Parse({"--database", "x.db"}, {{"ZORVAN_SQL_DSN", "Env"}}).options.Embedded());
  const Options formatted = Parse({"--format", "json", "--null", "-", "--no-header", "-o", "out",
                                   "-q", "-W", "--max-value-size", "100"}).options;
  EXPECT_EQ(formatted.format, Format::kJson);
  EXPECT_EQ(formatted.nullText, std::optional<std::string>("-"));
  EXPECT_TRUE(formatted.noHeader && formatted.quiet && formatted.askPassword);
  EXPECT_EQ(formatted.outputFile, "out");
  EXPECT_EQ(formatted.maxValueBytes, 100);
}

TEST(ZorvanSqlOptions, AWrongCommandLineIsRefusedWithTheReason) {
  // Each case needs only a part of the message, enough to show that it was refused for the right
  // reason and not for some other one. For --block-size the cases cover both sides of the range, a
  // sign and text after the digits.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option"},
      {{"--dsn"}, "needs a value"},
      {{"--csv=yes"}, "takes no value"},
      {{"--block-size", "0"}, "--block-size takes a number"},
      {{"--block-size", "100001"}, "--block-size takes a number"},
      {{"--block-size", "-5"}, "--block-size takes a number"},
      {{"--block-size", "12x"}, "--block-size takes a number"},
      {{"--dsn", "a", "--connect", "DSN=b"}, "give one"},
      {{"--dsn", "a", "--database", "f.db"}, "give one"},
      {{"--format", "html"}, "--format takes"},
      {{"--max-value-size", "0"}, "--max-value-size takes"},
      {{"--tables", "-e", "select 1"}, "run no SQL"},
      {{"--list-drivers", "--tables"}, "connect to nothing"},
      {{"--list-dsns", "--dsn", "x"}, "connect to nothing"},
      {{"--database", "a\n[Injected]"}, "one line"},
  };
  for (const auto& [arguments, reason] : cases) {
    const std::string error = Parse(arguments).error;
    EXPECT_NE(error.find(reason), std::string::npos) << arguments[0] << ": " << error;
  }
}

TEST(ZorvanSqlConnectionString, AttributesWithoutTheCredentials) {
  // Inside braces a semicolon is ordinary text and }} stands for one }, so {se;c}}ret} becomes
  // se;c}ret. Key names match in any case, blanks around keys and values are dropped, and the
  // blank piece after the last semicolon is ignored.
  const ConnectionAttributes parsed = ParseConnectionString(
      " Driver = {My Driver};Server=db;PWD={se;c}}ret};uid=me;Opt={a=b}; ");
  ASSERT_EQ(parsed.error, "");
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  // User and password are handed back in their own fields and must not appear here. The other
  // attributes keep their order and lose their braces.
  EXPECT_EQ(parsed.attributes, (Attributes{{"Driver", "My Driver"}, {"Server", "db"}, {"Opt", "a=b"}}));
  EXPECT_EQ(parsed.user, "me");
  EXPECT_EQ(parsed.password, "se;c}ret");
}

TEST(ZorvanSqlConnectionString, StringsAnOdbcIniCannotHoldAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"Server=db", "without DRIVER"},
      {"DSN=x;Driver=y", "use --dsn"},
      {"Driver=y;FILEDSN=f", "use --dsn"},
      {"Driver=y;Server", "without '='"},
      {"Driver={y", "without its '}'"},
      {"Driver={y}z", "text after"},
      {"Driver=y;[Other]=1", "cannot hold"},
  };
  for (const auto& [text, reason] : cases) {
    const std::string error = ParseConnectionString(text).error;
    EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
  }
  // A line break would start a line of the data source's own in odbc.ini.
  EXPECT_NE(ParseConnectionString("Driver=y;Server={a\n[Injected]\nx=1}").error.find("more than one line"),
            std::string::npos);
  // A lone CR counts as a line break too, and so does one in a value without braces.
  EXPECT_NE(ParseConnectionString("Driver=y;Server=a\rb").error.find("more than one line"),
            std::string::npos);
}

TEST(ZorvanSqlProgress, ShownOnlyWhenEnabledAfterTheDelayAndErasedAtTheEnd) {
  using namespace std::chrono_literals;
  for (bool enabled : {false, true}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Nothing is shown during the first second, and after that at most one update every 200 ms.
    Progress progress(out, enabled, 1s, 200ms);
    // The times are passed in rather than read from a clock, so the test needs no sleeping and
    // cannot fail on a slow machine.
    const auto start = Progress::Clock::time_point{} + 10s;
    progress.Start(start);
    progress.Rows(1000, start + 500ms);   // too early
    progress.Rows(2000, start + 1100ms);  // shown
    // Only 100 ms after the line shown at 1100 ms, so it is skipped. The next call comes 300 ms
    // after that same line and is shown.
    progress.Rows(3000, start + 1200ms);  // too soon after the last one
    progress.Rows(4000, start + 1400ms);  // shown
    // Done goes back to the start of the line and erases it with ESC [K. When progress is disabled
    // even this writes nothing.
    progress.Done();
    // The stream was just written to, and C requires a repositioning or flush before it is read;
    // rewind does this and goes back to the first byte.
    std::rewind(out);
    char buffer[256] = {0};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, read), enabled ? "\r2000 rows\r4000 rows\r\033[K" : "");
  }
}

}  // namespace
}  // namespace zorvan_sql
