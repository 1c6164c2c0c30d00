/*
 * Gathers rows as finished text and writes them as an aligned table. Begin resets the state for a
 * new result set, Rows turns values into cells and widens the columns, and End prints what is
 * still held. Release may come earlier, from Rows, once the held text passes the limit; after that
 * each row is written at once. The vertical printer shares the width, escape and count helpers.
 */
#include "table_printer.h"

#include <algorithm>
#include <cstdio>

namespace zorvan_sql {
namespace {

std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::size_t have = DisplayWidth(text);
  // Both sizes are unsigned, so a text wider than the column must get no fill rather than a
  // wrapped, huge one.
  const std::string fill(width > have ? width - have : 0, ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::size_t DisplayWidth(const std::string& utf8) {
  std::size_t width = 0;
  // Bytes of the form 10xxxxxx continue a character, so "né" has three bytes and a width of 2.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

std::string CellText(const std::string& value) {
  std::string cell;
  cell.reserve(value.size());
  for (std::size_t at = 0; at < value.size(); ++at) {
    const auto c = static_cast<unsigned char>(value[at]);
    char escape[8];
    switch (c) {
      case '\n': cell += "\\n"; continue;
      case '\r': cell += "\\r"; continue;
      case '\t': cell += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      cell += escape;
    } else if (c == 0xC2 && at + 1 < value.size() &&
               static_cast<unsigned char>(value[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(value[at + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (U+0080 to U+009F; U+009B starts a terminal sequence).
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(value[++at]));
      cell += escape;
    } else {
      cell += static_cast<char>(c);
    }
  }
  return cell;
}

std::string CountLine(int64_t rows, bool complete) {
  if (!complete) return "(stopped after " + std::to_string(rows) + (rows == 1 ? " row)" : " rows)");
  return '(' + std::to_string(rows) + (rows == 1 ? " row)" : " rows)");
}

std::string AffectedLine(int64_t rows) {
  if (rows < 0) return "done";
  return std::to_string(rows) + (rows == 1 ? " row affected" : " rows affected");
}

void TablePrinter::Begin(const std::vector<Column>& columns) {
  if (printed_) out_ << '\n';
  printed_ = true;
  columns_ = columns;
  widths_.clear();
  for (const Column& column : columns)
    widths_.push_back(style_.header ? DisplayWidth(column.name) : 0);
  held_.clear();
  heldBytes_ = 0;
  released_ = false;
  widthRows_ = -1;
}

void TablePrinter::Rows(const std::vector<Row>& rows) {
  const std::string null = style_.nullText.value_or("NULL");
  for (const Row& row : rows) {
    std::vector<std::string> line;
    for (std::size_t i = 0; i < row.size() && i < widths_.size(); ++i) {
      line.push_back(row[i] ? CellText(*row[i]) : null);
      // Widening comes before the row is printed, so its cells fit their columns even when it
      // arrives after the release.
      widths_[i] = std::max(widths_[i], DisplayWidth(line.back()));
      heldBytes_ += line.back().size() + sizeof(std::string);
    }
    if (released_) {
      Line(line, false);
    } else {
      held_.push_back(std::move(line));
      if (heldBytes_ > heldLimit_) {
        // The row that crosses the limit is already in held_, so it counts among the rows the
        // widths come from.
        widthRows_ = static_cast<int64_t>(held_.size());
        Release();
      }
    }
  }
}

void TablePrinter::Release() {
  if (style_.header) {
    std::vector<std::string> names;
    for (const Column& column : columns_) names.push_back(column.name);
    Line(names, true);
    std::string rule;
    // Widths 2 and 4 give "---+-----", with the plus under the bar of " | ".
    for (std::size_t i = 0; i < widths_.size(); ++i)
      rule += (i > 0 ? "-+-" : "") + std::string(widths_[i], '-');
    out_ << rule << '\n';
  }
  for (const auto& line : held_) Line(line, false);
  held_.clear();
  released_ = true;
}

void TablePrinter::End(int64_t rows, bool complete) {
  if (!released_) Release();
  // quiet drops the count of a whole result only; a stopped one is still reported.
  if (style_.quiet && complete) return;
  out_ << CountLine(rows, complete);
  if (widthRows_ >= 0)
    out_ << "; the widths come from the first " << widthRows_ << " rows, which fit in memory";
  out_ << '\n';
}

void TablePrinter::Affected(int64_t rows) {
  printed_ = true;
  if (!style_.quiet) out_ << AffectedLine(rows) << '\n';
}

// Blanks at the end of a line are cut off, also those that belong to the last value.
void TablePrinter::Line(const std::vector<std::string>& cells, bool header) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool right = !header && columns_[i].numeric;
    line += (i > 0 ? " | " : "") + Padded(cells[i], widths_[i], right);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out_ << line << '\n';
}

}  // namespace zorvan_sql
