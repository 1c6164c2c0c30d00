// Result sets as tab-separated values: a header line of column names, then a line a row, with
// tab, line feed, carriage return and backslash escaped as \t, \n, \r and \\ so that fields and
// lines stay apart. NULL is an empty field, or the --null text. No row counts.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

std::string TsvField(const std::string& value);

class TsvPrinter : public ResultPrinter {
 public:
  TsvPrinter(std::ostream& out, const OutputStyle& style) : out_(out), style_(style) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t /*rows*/, bool /*complete*/) override {}
  void Affected(int64_t /*rows*/) override {}

 private:
  std::ostream& out_;
  OutputStyle style_;
};

}  // namespace zorvan_sql
