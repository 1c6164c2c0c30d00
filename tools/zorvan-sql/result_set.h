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
  // Numbers are aligned to the right in a table, and unquoted in JSON.
  bool numeric = false;
};

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// What the command line says about any format.
struct OutputStyle {
  std::optional<std::string> nullText;  // how NULL shows; each format has its default
  bool header = true;                   // the column names
  bool quiet = false;                   // no row counts
};

// Where result sets go: a table, CSV and the like on an output stream.
class ResultPrinter {
 public:
  virtual ~ResultPrinter() = default;
  virtual void Begin(const std::vector<Column>& columns) = 0;
  virtual void Rows(const std::vector<Row>& rows) = 0;
  // `rows` is how many rows were read; `complete` says whether that is the whole result set
  // (false when it was cancelled or failed part of the way).
  virtual void End(int64_t rows, bool complete) = 0;
  // A statement without a result set: the rows it changed, or -1 when it counts none (DDL, SET
  // and the like).
  virtual void Affected(int64_t rows) = 0;
};

}  // namespace zorvan_sql
