#include "table_printer.h"

#include <algorithm>

namespace zorvan_sql {
namespace {

const char* const kNull = "NULL";

std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::size_t have = DisplayWidth(text);
  const std::string fill(width > have ? width - have : 0, ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::size_t DisplayWidth(const std::string& utf8) {
  std::size_t width = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

std::string CellText(const std::string& value) {
  std::string cell;
  for (char c : value) {
    switch (c) {
      case '\n': cell += "\\n"; break;
      case '\r': cell += "\\r"; break;
      case '\t': cell += "\\t"; break;
      case '\\': cell += "\\\\"; break;
      default: cell += c;
    }
  }
  return cell;
}

void TablePrinter::Begin(const std::vector<Column>& columns) {
  if (printed_) out_ << '\n';
  printed_ = true;
  columns_ = columns;
  widths_.clear();
  for (const Column& column : columns) widths_.push_back(DisplayWidth(column.name));
  headerShown_ = false;
}

void TablePrinter::Rows(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const Row& row : rows) {
    std::vector<std::string> line;
    for (std::size_t i = 0; i < row.size() && i < widths_.size(); ++i) {
      line.push_back(row[i] ? CellText(*row[i]) : kNull);
      widths_[i] = std::max(widths_[i], DisplayWidth(line.back()));
    }
    cells.push_back(std::move(line));
  }
  if (!headerShown_) {
    std::vector<std::string> names;
    for (const Column& column : columns_) names.push_back(column.name);
    Line(names);
    std::string rule;
    for (std::size_t i = 0; i < widths_.size(); ++i)
      rule += (i > 0 ? "-+-" : "") + std::string(widths_[i], '-');
    out_ << rule << '\n';
    headerShown_ = true;
  }
  for (const auto& line : cells) Line(line);
}

void TablePrinter::End(int64_t rows) {
  if (!headerShown_) Rows({});
  out_ << '(' << rows << (rows == 1 ? " row)\n" : " rows)\n");
}

void TablePrinter::Affected(int64_t rows) {
  printed_ = true;
  // Drivers count no rows for statements that change none by nature (CREATE TABLE ...).
  if (rows < 0)
    out_ << "done\n";
  else
    out_ << rows << (rows == 1 ? " row affected\n" : " rows affected\n");
}

void TablePrinter::Line(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool right = headerShown_ && columns_[i].numeric;
    line += (i > 0 ? " | " : "") + Padded(cells[i], widths_[i], right);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out_ << line << '\n';
}

}  // namespace zorvan_sql
