/*
 * Writes each result set straight to the stream, holding no rows back, with a tab placed before
 * every field but the first.
 */
#include "tsv_printer.h"

namespace zorvan_sql {

std::string TsvField(const std::string& value) {
  std::string field;
  field.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\t': field += "\\t"; break;
      case '\n': field += "\\n"; break;
      case '\r': field += "\\r"; break;
      // Escaping the backslash keeps a value of backslash and n apart from a line feed: the first
      // gives \\n, the second \n.
      case '\\': field += "\\\\"; break;
      default: field += c;
    }
  }
  return field;
}

void TsvPrinter::Begin(const std::vector<Column>& columns) {
  if (!style_.header) return;
  for (std::size_t i = 0; i < columns.size(); ++i) out_ << (i > 0 ? "\t" : "") << TsvField(columns[i].name);
  out_ << '\n';
}

void TsvPrinter::Rows(const std::vector<Row>& rows) {
  // The --null text goes out as given (\N, say), apart from any escaped value.
  const std::string null = style_.nullText.value_or("");
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) out_ << (i > 0 ? "\t" : "") << (row[i] ? TsvField(*row[i]) : null);
    out_ << '\n';
  }
}

}  // namespace zorvan_sql
