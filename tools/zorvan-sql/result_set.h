// A result set as the tool hands it to a printer: its columns, then blocks of rows, then the end.
// A value is text as the tool shows it; no value is an SQL NULL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvan_sql {

struct Column {
  std::string name;
  int32_t sqlType = 0;
  // Numbers are aligned to the right in a table.
  bool numeric = false;
};

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Where result sets go: a table or CSV on an output stream.
class ResultPrinter {
 public:
  virtual ~ResultPrinter() = default;
  virtual void Begin(const std::vector<Column>& columns) = 0;
  virtual void Rows(const std::vector<Row>& rows) = 0;
  // `rows` is how many rows the result set had.
  virtual void End(int64_t rows) = 0;
  // A statement that changed data (or did anything else without a result set).
  virtual void Affected(int64_t rows) = 0;
};

}  // namespace zorvan_sql
