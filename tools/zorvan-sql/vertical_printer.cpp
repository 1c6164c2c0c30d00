/*
 * Prints each row at once as a block of name and value lines; Begin pads the names to one width
 * before the rows arrive, and the helpers for widths, cells and counts come from the table
 * printer.
 */
#include "vertical_printer.h"

#include <algorithm>

#include "table_printer.h"

namespace zorvan_sql {

void VerticalPrinter::Begin(const std::vector<Column>& columns) {
  if (printed_) out_ << '\n';
  printed_ = true;
  std::size_t width = 0;
  for (const Column& column : columns) width = std::max(width, DisplayWidth(column.name));
  names_.clear();
  for (const Column& column : columns)
    names_.push_back(column.name + std::string(width - DisplayWidth(column.name), ' '));
  // Numbering starts again at 1 for each result set, but runs on over the blocks passed to Rows.
  record_ = 0;
}

void VerticalPrinter::Rows(const std::vector<Row>& rows) {
  const std::string null = style_.nullText.value_or("NULL");
  for (const Row& row : rows) {
    out_ << "-[ RECORD " << ++record_ << " ]" << std::string(names_.empty() ? 8 : names_[0].size(), '-') << '\n';
    for (std::size_t i = 0; i < row.size() && i < names_.size(); ++i) {
      std::string line = names_[i] + " | " + (row[i] ? CellText(*row[i]) : null);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out_ << line << '\n';
    }
  }
}

void VerticalPrinter::End(int64_t rows, bool complete) {
  // A stopped result shows its count even under quiet.
  if (style_.quiet && complete) return;
  out_ << CountLine(rows, complete) << '\n';
}

void VerticalPrinter::Affected(int64_t rows) {
  printed_ = true;
  if (!style_.quiet) out_ << AffectedLine(rows) << '\n';
}

}  // namespace zorvan_sql
