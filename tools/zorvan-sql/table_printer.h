// Result sets as an aligned table: a header, a rule, the rows, then the row count. The rows are
// held until the end so that the widths fit the whole result; a result larger than the memory
// allowed is printed from there on with the widths of the rows held so far (they only grow
// afterwards), and its count says so. Control characters in values are shown as escapes
// (\n, \r, \t, \x1b), so that one row stays one line and no value drives the terminal.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

// The width a value takes on a terminal: its UTF-8 characters.
std::size_t DisplayWidth(const std::string& utf8);
// The value as one table cell: control characters (C0, DEL and C1) escaped.
std::string CellText(const std::string& value);
// The row count line: "(3 rows)", or one that cannot pass for a whole result.
std::string CountLine(int64_t rows, bool complete);
// What a statement without a result set shows: "3 rows affected", or "done" when it counts none.
std::string AffectedLine(int64_t rows);

class TablePrinter : public ResultPrinter {
 public:
  TablePrinter(std::ostream& out, const OutputStyle& style, std::size_t heldBytes = 64 << 20)
      : out_(out), style_(style), heldLimit_(heldBytes) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t rows, bool complete) override;
  void Affected(int64_t rows) override;

 private:
  // Prints the header and the rows held, then prints each row as it comes.
  void Release();
  void Line(const std::vector<std::string>& cells, bool header);
  std::ostream& out_;
  OutputStyle style_;
  std::size_t heldLimit_;
  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<std::string>> held_;
  std::size_t heldBytes_ = 0;
  bool released_ = false;
  int64_t widthRows_ = -1;  // rows the widths were taken from, once released early
  bool printed_ = false;    // a blank line separates a result set from what came before
};

}  // namespace zorvan_sql
