/*
 * Cuts SQL text into statements with a small state machine that reads one character at a time.
 * Line carries an open quote, dollar-quoted body or block comment over to the next call, so lines
 * must be fed in order. Complete hands out the text gathered so far, either at a `;` or, through
 * Finish, at the end of input. SplitScript drives both for a script held in one string.
 */
#include "script.h"

#include <cctype>
#include <sstream>

namespace zorvan_sql {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The dollar-quote tag ("$$" or "$name$") that starts at `at`, or "" when none does: a `$`
// inside a word or before a digit ($1, a parameter) starts none.
std::string DollarTagAt(const std::string& line, std::size_t at) {
  if (at > 0 && (IsIdentifierChar(line[at - 1]) || line[at - 1] == '$')) return "";
  std::size_t end = at + 1;
  if (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) return "";
  while (end < line.size() && IsIdentifierChar(line[end])) ++end;
  if (end >= line.size() || line[end] != '$') return "";
  return line.substr(at, end - at + 1);
}

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

}  // namespace

std::vector<SqlStatement> ScriptSplitter::Line(const std::string& rawLine) {
  std::string line = rawLine;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++lines_;
  // The caller has stripped the line break, so it is put back: a literal keeps its content, and a
  // kept -- comment does not swallow the next line.
  if (started_) pending_ += '\n';
  std::vector<SqlStatement> done;
  std::size_t at = 0;
  // Text outside a statement (blanks, comments) is not kept.
  auto keep = [&](char c) {
    if (started_) pending_ += c;
  };
  while (at < line.size()) {
    const char c = line[at];
    const char next = at + 1 < line.size() ? line[at + 1] : '\0';
    switch (state_) {
      case State::kQuote:
        pending_ += c;
        ++at;
        // In 'it''s' the second quote returns to kText and the third enters kQuote again, so a `;`
        // after it still counts as literal text.
        if (c == quote_) state_ = State::kText;  // a doubled quote closes and reopens
        continue;
      case State::kDollarQuote:
        if (line.compare(at, dollarTag_.size(), dollarTag_) == 0) {
          pending_ += dollarTag_;
          at += dollarTag_.size();
          state_ = State::kText;
        } else {
          pending_ += c;
          ++at;
        }
        continue;
      case State::kBlockComment:
        if (c == '*' && next == '/') {
          at += 2;
          if (--commentDepth_ == 0) state_ = State::kText;
          if (started_) pending_ += "*/";
        } else if (c == '/' && next == '*') {
          at += 2;
          ++commentDepth_;
          if (started_) pending_ += "/*";
        } else {
          if (started_) pending_ += c;
          ++at;
        }
        continue;
      case State::kText:
        break;
    }
    if (c == '-' && next == '-') {
      if (started_) pending_ += line.substr(at);
      break;
    }
    if (c == '/' && next == '*') {
      state_ = State::kBlockComment;
      commentDepth_ = 1;
      if (started_) pending_ += "/*";
      at += 2;
      continue;
    }
    if (c == ';') {
      ++at;
      for (SqlStatement& statement : Complete(false)) done.push_back(std::move(statement));
      continue;
    }
    if (IsBlank(c)) {
      keep(c);
      ++at;
      continue;
    }
    // The first character that is neither blank nor comment fixes the line number reported for the
    // statement.
    if (!started_) {
      started_ = true;
      startLine_ = lines_;
    }
    if (c == '\'' || c == '"' || c == '`') {
      state_ = State::kQuote;
      quote_ = c;
    } else if (c == '$') {
      const std::string tag = DollarTagAt(line, at);
      if (!tag.empty()) {
        state_ = State::kDollarQuote;
        dollarTag_ = tag;
        pending_ += tag;
        at += tag.size();
        continue;
      }
    }
    pending_ += c;
    ++at;
  }
  return done;
}

std::vector<SqlStatement> ScriptSplitter::Complete(bool atEnd) {
  std::vector<SqlStatement> done;
  // An empty statement, as between the two marks of ";;", leaves started_ false and yields
  // nothing.
  if (started_) done.push_back({TrimmedEnd(pending_), startLine_});
  pending_.clear();
  started_ = false;
  // At a `;` the state is already kText; only the end of input can find a literal or comment still
  // open.
  if (atEnd) state_ = State::kText;
  return done;
}

std::vector<SqlStatement> ScriptSplitter::Finish() { return Complete(true); }

// lines_ is left alone, so statements after a discard still carry their line numbers in the whole
// input.
void ScriptSplitter::Discard() {
  pending_.clear();
  started_ = false;
  state_ = State::kText;
}

std::vector<SqlStatement> SplitScript(const std::string& script) {
  ScriptSplitter splitter;
  std::vector<SqlStatement> statements;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    for (SqlStatement& statement : splitter.Line(line)) statements.push_back(std::move(statement));
  for (SqlStatement& statement : splitter.Finish()) statements.push_back(std::move(statement));
  return statements;
}

}  // namespace zorvan_sql
