// Result sets one column a line, for rows too wide for a table: each row under a heading
// "-[ RECORD n ]", its columns' names aligned, values escaped as in a table. A row count at the
// end.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

class VerticalPrinter : public ResultPrinter {
 public:
  VerticalPrinter(std::ostream& out, const OutputStyle& style) : out_(out), style_(style) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t rows, bool complete) override;
  void Affected(int64_t rows) override;

 private:
  std::ostream& out_;
  OutputStyle style_;
  std::vector<std::string> names_;  // padded to one width
  int64_t record_ = 0;
  bool printed_ = false;
};

}  // namespace zorvan_sql
