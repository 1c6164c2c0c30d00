// Result sets as an aligned table: a header, a rule, the rows, then the row count. Widths come
// from the header and the first block of rows and only grow afterwards, so a long result is
// printed block by block without being held whole. Control characters in values are shown as
// escapes (\n, \r, \t), so that one row stays one line.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

// The width a value takes on a terminal: its UTF-8 characters.
std::size_t DisplayWidth(const std::string& utf8);
// The value as one table cell: control characters escaped.
std::string CellText(const std::string& value);

class TablePrinter : public ResultPrinter {
 public:
  explicit TablePrinter(std::ostream& out) : out_(out) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t rows) override;
  void Affected(int64_t rows) override;

 private:
  void Line(const std::vector<std::string>& cells);
  std::ostream& out_;
  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;
  bool headerShown_ = false;
  bool printed_ = false;  // a blank line separates a result set from what came before
};

}  // namespace zorvan_sql
