/*
 * Tells a session's commands from SQL by the text of one line. The line is trimmed first, so
 * blanks around a command do not matter. An empty line or plain SQL comes back as kNone, an
 * unlisted backslash word as kUnknown.
 */
#include "meta_command.h"

#include <algorithm>
#include <cctype>

namespace zorvan_sql {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

MetaCommand ParseMetaCommand(const std::string& rawLine) {
  using Kind = MetaCommand::Kind;
  std::string line = Trimmed(rawLine);
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Only these bare words ignore case: "QUIT;" gives kQuit, while "\Q" ends up as kUnknown.
  if (lower == "quit" || lower == "exit" || lower == "quit;" || lower == "exit;") return {Kind::kQuit, ""};
  if (line.empty() || line[0] != '\\') return {};
  const auto space = line.find_first_of(" \t");
  // Without a blank, space is npos and substr takes the whole line.
  const std::string name = line.substr(0, space);
  const std::string argument = space == std::string::npos ? "" : Trimmed(line.substr(space));
  const std::pair<const char*, Kind> names[] = {
      {"\\q", Kind::kQuit},          {"\\dt", Kind::kTables},   {"\\d", Kind::kDescribe},
      {"\\format", Kind::kFormat},   {"\\x", Kind::kVertical},  {"\\timing", Kind::kTiming},
      {"\\?", Kind::kHelp},          {"\\h", Kind::kHelp},      {"\\help", Kind::kHelp},
  };
  for (const auto& [text, kind] : names) {
    // Names match whole, so "\dt" is not taken for "\d" with an argument.
    if (name != text) continue;
    // \d alone lists the tables, as in psql.
    if (kind == Kind::kDescribe && argument.empty()) return {Kind::kTables, ""};
    return {kind, argument};
  }
  return {Kind::kUnknown, name};
}

}  // namespace zorvan_sql
