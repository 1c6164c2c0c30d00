// SQL scripts split into statements the way the common SQL shells do it: a statement ends with
// a `;` at the end of a line. A `;` inside a quoted literal or identifier, or one followed by more
// text on the same line, does not end it; a `--` comment after the `;` does not count as text.
#pragma once

#include <string>
#include <vector>

namespace zorvan_sql {

class ScriptSplitter {
 public:
  // Feeds one line (without its line break); returns the statements it completed (none or one).
  std::vector<std::string> Line(const std::string& line);
  // What is left after the last line: a final statement without its `;`, or nothing.
  std::vector<std::string> Finish();

 private:
  std::string pending_;
  char quote_ = 0;  // the quote character of an open literal, or 0
  bool hasText_ = false;  // whether the pending lines hold more than blanks and comments
};

// Every statement of a whole script.
std::vector<std::string> SplitScript(const std::string& script);

}  // namespace zorvan_sql
