/*
 * Writes result rows as comma-separated records ending in CRLF, the header going through the same
 * Record as the data, so both are quoted alike.
 */
#include "csv_printer.h"

namespace zorvan_sql {

std::string CsvField(const std::string& value) {
  // An empty string comes out as "", which keeps it apart from a null written as nothing when the
  // style has no nullText.
  if (!value.empty() && value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void CsvPrinter::Begin(const std::vector<Column>& columns) {
  if (!style_.header) return;
  Row header;
  for (const Column& column : columns) header.emplace_back(column.name);
  Record(header, true);
}

void CsvPrinter::Rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) Record(row, false);
}

void CsvPrinter::Record(const Row& row, bool /*header*/) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out_ << ',';
    if (row[i])
      out_ << CsvField(*row[i]);
    else if (style_.nullText)
      out_ << CsvField(*style_.nullText);
  }
  out_ << "\r\n";
}

}  // namespace zorvan_sql
