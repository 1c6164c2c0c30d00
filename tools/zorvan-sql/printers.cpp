/*
 * Makes the printer for a format, and narrows a result to chosen columns for another printer.
 * ColumnPick works by 1-based column numbers. Its Begin and Rows apply the same range test, so
 * header and rows stay equally wide.
 */
#include "printers.h"

#include "csv_printer.h"
#include "json_printer.h"
#include "table_printer.h"
#include "tsv_printer.h"
#include "vertical_printer.h"

namespace zorvan_sql {

std::unique_ptr<ResultPrinter> MakePrinter(Format format, std::ostream& out, const OutputStyle& style) {
  switch (format) {
    case Format::kCsv: return std::make_unique<CsvPrinter>(out, style);
    case Format::kTsv: return std::make_unique<TsvPrinter>(out, style);
    case Format::kJson: return std::make_unique<JsonPrinter>(out);
    case Format::kVertical: return std::make_unique<VerticalPrinter>(out, style);
    // Leaves the switch for the return below, so that every path yields a printer.
    case Format::kAligned: break;
  }
  return std::make_unique<TablePrinter>(out, style);
}

void ColumnPick::Begin(const std::vector<Column>& columns) {
  std::vector<Column> picked;
  for (const auto& [number, name] : columns_) {
    // A number outside the result, such as 3 of 2 columns, gives a default Column that carries
    // only the name.
    Column column = number >= 1 && number <= static_cast<int>(columns.size()) ? columns[number - 1] : Column{};
    column.name = name;
    picked.push_back(column);
  }
  rows_ = 0;
  to_.Begin(picked);
}

void ColumnPick::Rows(const std::vector<Row>& rows) {
  std::vector<Row> picked;
  for (const Row& row : rows) {
    Row line;
    for (const auto& [number, name] : columns_)
      line.push_back(number >= 1 && number <= static_cast<int>(row.size()) ? row[number - 1] : Value());
    picked.push_back(std::move(line));
  }
  // Adds up over the batches since Begin.
  rows_ += static_cast<int64_t>(rows.size());
  to_.Rows(picked);
}

void ColumnPick::End(int64_t rows, bool complete) { to_.End(rows, complete); }

}  // namespace zorvan_sql
