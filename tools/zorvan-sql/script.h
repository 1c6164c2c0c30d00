// SQL scripts split into statements the way psql does it: a `;` ends a statement wherever it
// stands, unless it is inside a quoted literal ('...'), a quoted identifier ("..." or `...`), a
// dollar-quoted body ($$...$$, $tag$...$tag$) or a comment (-- to the end of the line, /* */,
// which nest). Comments before a statement are dropped; a statement of comments alone is none.
#pragma once

#include <string>
#include <vector>

namespace zorvan_sql {

struct SqlStatement {
  std::string sql;
  int line = 0;  // the line of the script where it starts, from 1

  bool operator==(const SqlStatement& other) const { return sql == other.sql && line == other.line; }
};

class ScriptSplitter {
 public:
  // Feeds one line (without its line break); returns the statements it completed.
  std::vector<SqlStatement> Line(const std::string& line);
  // What is left after the last line: a final statement without its `;`, or nothing.
  std::vector<SqlStatement> Finish();
  // Whether a statement has begun and not ended (a continuation line follows), or a literal
  // or a block comment is open.
  bool Pending() const { return started_ || state_ != State::kText; }
  // Forgets everything fed since the last complete statement.
  void Discard();

 private:
  enum class State { kText, kQuote, kDollarQuote, kBlockComment };
  std::vector<SqlStatement> Complete(bool atEnd);

  std::string pending_;    // the statement so far, from its first character
  bool started_ = false;   // whether pending_ holds more than comments
  int startLine_ = 0;
  int lines_ = 0;          // lines fed so far
  State state_ = State::kText;
  char quote_ = 0;         // the quote of an open literal or identifier
  std::string dollarTag_;  // "$tag$" of an open dollar-quoted body
  int commentDepth_ = 0;
};

// Every statement of a whole script.
std::vector<SqlStatement> SplitScript(const std::string& script);

}  // namespace zorvan_sql
