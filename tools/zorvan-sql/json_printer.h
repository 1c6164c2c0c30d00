// Result sets as JSON lines: one object a row, its members the columns in order. NULL is null;
// a number column's value is a JSON number when it reads as one (NaN and infinities stay strings),
// every other value a string. No header and no row counts.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

// The value as a JSON string, quotes included: quote, backslash and control characters escaped.
std::string JsonString(const std::string& value);
// Whether the text is a number as JSON writes one.
bool IsJsonNumber(const std::string& text);

class JsonPrinter : public ResultPrinter {
 public:
  explicit JsonPrinter(std::ostream& out) : out_(out) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t /*rows*/, bool /*complete*/) override {}
  void Affected(int64_t /*rows*/) override {}

 private:
  std::ostream& out_;
  std::vector<Column> columns_;
  std::vector<std::string> names_;  // as JSON strings
};

}  // namespace zorvan_sql
