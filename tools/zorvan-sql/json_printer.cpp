/*
 * Turns each row into one JSON object on a line of its own. Begin must come before Rows: it
 * escapes the column names once and keeps the columns, whose numeric flag decides with
 * IsJsonNumber whether a value goes out bare or as a string.
 */
#include "json_printer.h"

#include <cctype>
#include <cstdio>

namespace zorvan_sql {

std::string JsonString(const std::string& value) {
  std::string text = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          text += escape;
        } else {
          // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
          text += static_cast<char>(c);
        }
    }
  }
  return text + '"';
}

// Walks the text once: minus, integer, fraction, exponent. "-0.5e+3" passes; "1." and ".5" lack
// digits where some must stand; "007" stops after its first zero and fails the test for the end.
bool IsJsonNumber(const std::string& text) {
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
    return at > start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at >= text.size()) return false;
  if (text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

void JsonPrinter::Begin(const std::vector<Column>& columns) {
  columns_ = columns;
  names_.clear();
  for (const Column& column : columns) names_.push_back(JsonString(column.name));
}

void JsonPrinter::Rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string line = "{";
    for (std::size_t i = 0; i < row.size() && i < names_.size(); ++i) {
      line += (i > 0 ? "," : "") + names_[i] + ':';
      if (!row[i])
        line += "null";
      else if (columns_[i].numeric && IsJsonNumber(*row[i]))
        line += *row[i];
      else
        line += JsonString(*row[i]);
    }
    out_ << line << "}\n";
  }
}

}  // namespace zorvan_sql
