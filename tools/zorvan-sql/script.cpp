#include "script.h"

#include <sstream>

namespace zorvan_sql {

std::vector<std::string> ScriptSplitter::Line(const std::string& rawLine) {
  std::string line = rawLine;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The last character that is neither blank nor comment, outside quotes; npos when none.
  std::size_t lastText = std::string::npos;
  bool lastInQuote = quote_ != 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;  // a doubled quote closes and reopens: same outcome
      lastText = at;
      lastInQuote = true;
      continue;
    }
    if (c == '-' && at + 1 < line.size() && line[at + 1] == '-') break;
    if (c == '\'' || c == '"') quote_ = c;
    if (c != ' ' && c != '\t') {
      lastText = at;
      lastInQuote = false;
    }
  }
  if (!pending_.empty()) pending_ += '\n';
  if (quote_ == 0 && lastText != std::string::npos && !lastInQuote && line[lastText] == ';') {
    pending_ += line.substr(0, lastText);
    if (line.find_first_not_of(" \t") < lastText) hasText_ = true;
    return Finish();
  }
  if (lastText != std::string::npos) hasText_ = true;
  pending_ += line;
  return {};
}

std::vector<std::string> ScriptSplitter::Finish() {
  std::string statement;
  statement.swap(pending_);
  const bool hasText = hasText_;
  hasText_ = false;
  quote_ = 0;
  if (!hasText) return {};
  return {statement};
}

std::vector<std::string> SplitScript(const std::string& script) {
  ScriptSplitter splitter;
  std::vector<std::string> statements;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    for (std::string& statement : splitter.Line(line)) statements.push_back(std::move(statement));
  for (std::string& statement : splitter.Finish()) statements.push_back(std::move(statement));
  return statements;
}

}  // namespace zorvan_sql
