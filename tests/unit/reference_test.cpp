// The command reference (docs/commands.md) against the code: every command with its number and
// parameter count, and every plug-in error code with its message, so the page cannot drift.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "commands/command_list.h"
#include "registry/error_codes.h"

namespace {

std::string Reference() {
  std::ifstream in(ZORVAN_REFERENCE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Command {
  int number;
  const char* name;
};

const Command kCommands[] = {
#define ZORVAN_COMMAND_ROW(selector, function) {selector, #function},
    ZORVAN_COMMANDS(ZORVAN_COMMAND_ROW)
#undef ZORVAN_COMMAND_ROW
};

// The summary table's rows: name -> (number, parameter count).
std::map<std::string, std::pair<int, int>> SummaryRows(const std::string& page) {
  std::map<std::string, std::pair<int, int>> rows;
  const std::regex row(R"(\n\| (\d+) \| `(ODBC_\w+)` \| (\d+) \|)");
  for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
    rows[(*it)[2]] = {std::stoi((*it)[1]), std::stoi((*it)[3])};
  return rows;
}

// The highest parameter number that a command's own row lists ("...; 4 pointer in: ...").
int HighestParameterListed(const std::string& page, const Command& command) {
  const std::regex row("\n\\| `" + std::string(command.name) + "` \\(" +
                       std::to_string(command.number) + "\\) \\| ([^|]*) \\|");
  std::smatch match;
  if (!std::regex_search(page, match, row)) return -1;
  const std::string parameters = match[1];
  int highest = 1;  // the statement or connection ID a catalog row leaves implied
  const std::regex item(R"((?:^|; )(\d+) )");
  for (std::sregex_iterator it(parameters.begin(), parameters.end(), item), end; it != end; ++it)
    highest = std::max(highest, std::stoi((*it)[1]));
  return highest;
}

TEST(Reference, ListsEveryCommandWithItsNumberAndParameters) {
  const std::string page = Reference();
  ASSERT_FALSE(page.empty()) << ZORVAN_REFERENCE;
  const auto rows = SummaryRows(page);
  EXPECT_EQ(rows.size(), std::size(kCommands)) << "the summary table has other rows than the code";
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const auto row = rows.find(command.name);
    ASSERT_NE(row, rows.end()) << "missing from the summary table";
    EXPECT_EQ(row->second.first, command.number);
    EXPECT_EQ(HighestParameterListed(page, command), row->second.second)
        << "its own row lists another number of parameters than the summary";
  }
}

TEST(Reference, ListsEveryPluginErrorCodeWithItsMessage) {
  const std::string page = Reference();
  const std::regex row("\n\\| (\\d{5}) \\| \"([^\"]*)\" \\|");
  std::map<int32_t, std::string> listed;
  for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
    listed[std::stoi((*it)[1])] = (*it)[2];
  for (int32_t code = 11000; code < 12000; ++code) {
    const char* message = PluginErrorMessage(code);
    const auto entry = listed.find(code);
    if (message == nullptr) {
      EXPECT_EQ(entry, listed.end()) << code << " is listed but the plug-in has no such code";
      continue;
    }
    ASSERT_NE(entry, listed.end()) << code << " is missing from the error table";
    EXPECT_EQ(entry->second, message) << code;
  }
}

}  // namespace
