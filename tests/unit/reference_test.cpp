// The command reference (docs/commands.md) against the code: every command with its number and
// its parameter count as the host declares it, and every plug-in error code with its message, so
// the page cannot drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_list.h"
#include "commands/command_parameters.h"
#include "errors/error_codes.h"

namespace {

// Loads a reference page as one string and compares its tables with the tables compiled into the
// program. TableRows cuts the page into trimmed cells, and its callers then choose rows by the
// shape of those cells: a number and a back-quoted name for the summary, a name with its number
// for a command's own row, five digits and a quoted message for errors. Rows of another shape are
// passed over silently, so a badly formatted row appears as a missing entry and not as a parse
// error. A page that cannot be opened gives an empty string.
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

// The list macro is expanded with a row macro that keeps the selector as the number and turns the
// function's identifier into text, so a command added to the list is checked here without an edit.
const Command kCommands[] = {
#define ZORVAN_COMMAND_ROW(selector, function) {selector, #function},
    ZORVAN_COMMANDS(ZORVAN_COMMAND_ROW)
#undef ZORVAN_COMMAND_ROW
};

// The page's table rows, each split into its cells ("| a | b |" gives a, b).
std::vector<std::vector<std::string>> TableRows(const std::string& page) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    // The size test keeps front() and back() off an empty line. A row with a blank after its
    // closing bar is not taken as a row.
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') continue;
    std::vector<std::string> cells;
    // Starting past the leading bar, each bar found ends one cell: in "| a | b |" the bars at 4
    // and 8 end " a " and " b ", and nothing is left over.
    std::size_t from = 1;
    for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1) {
      std::string cell = line.substr(from, bar - from);
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      // A blank cell is kept as an empty string, so that the cells after it keep their column
      // positions.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

// Digits alone: "-1", "4a" and an empty cell are refused, so std::stoi is not handed text without
// a number.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The summary table's rows: name -> (number, parameter count).
std::map<std::string, std::pair<int, int>> SummaryRows(const std::string& page) {
  std::map<std::string, std::pair<int, int>> rows;
  for (const auto& cells : TableRows(page)) {
    // Heading and separator rows drop out here, since their first and third cells are not numbers.
    if (cells.size() < 3 || !IsNumber(cells[0]) || !IsNumber(cells[2])) continue;
    const std::string& name = cells[1];
    if (name.size() < 3 || name.front() != '`' || name.back() != '`') continue;
    rows[name.substr(1, name.size() - 2)] = {std::stoi(cells[0]), std::stoi(cells[2])};
  }
  return rows;
}

// The highest parameter number that a command's own row lists ("...; 4 pointer in: ...").
int HighestParameterListed(const std::string& page, const Command& command) {
  const std::string title =
      "`" + std::string(command.name) + "` (" + std::to_string(command.number) + ")";
  for (const auto& cells : TableRows(page)) {
    if (cells.size() < 2 || cells[0] != title) continue;
    int highest = 1;  // the statement or connection ID a catalog row leaves implied
    std::istringstream items(cells[1]);
    for (std::string item; std::getline(items, item, ';');) {
      const auto first = item.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      // Without a space the position is npos, and substr then takes the rest of the item. "4
      // pointer in: x" gives "4"; an item that starts with a word is ignored.
      const auto space = item.find(' ', first);
      const std::string number = item.substr(first, space - first);
      if (IsNumber(number)) highest = std::max(highest, std::stoi(number));
    }
    return highest;
  }
  // No parameter count can equal -1, so a command without its own row fails the caller's
  // comparison.
  return -1;
}

TEST(Reference, ListsEveryCommandWithItsNumberAndParameters) {
  const std::string page = Reference();
  ASSERT_FALSE(page.empty()) << ZORVAN_REFERENCE;
  const auto rows = SummaryRows(page);
  // Equal sizes, together with the lookup of each command below, leave no room for a name on the
  // page that the code lacks.
  EXPECT_EQ(rows.size(), std::size(kCommands)) << "the summary table has other rows than the code";
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const auto row = rows.find(command.name);
    ASSERT_NE(row, rows.end()) << "missing from the summary table";
    EXPECT_EQ(row->second.first, command.number);
    // Command numbers start at 1 and the array at 0, so command 1 reads entry 0: the array must
    // stay in number order without gaps. The string holds one character per parameter.
    const std::string declared = kCommandParameters[command.number - 1].kinds;
    EXPECT_EQ(row->second.second, static_cast<int>(declared.size()))
        << "the host declares the parameters " << declared;
    EXPECT_EQ(HighestParameterListed(page, command), row->second.second)
        << "its own row lists another number of parameters than the summary";
  }
}

TEST(Reference, ListsEveryPluginErrorCodeWithItsMessage) {
  const std::string page = Reference();
  std::map<int32_t, std::string> listed;
  for (const auto& cells : TableRows(page)) {
    // The five-digit width separates error rows from the summary's command rows, which also begin
    // with a number.
    if (cells.size() < 2 || cells[0].size() != 5 || !IsNumber(cells[0])) continue;
    const std::string& message = cells[1];
    if (message.size() < 2 || message.front() != '"' || message.back() != '"') continue;
    listed[std::stoi(cells[0])] = message.substr(1, message.size() - 2);
  }
  // Walking the whole range, and not the listed codes, finds both a message that the page lacks
  // and a listed code that has no message.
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
