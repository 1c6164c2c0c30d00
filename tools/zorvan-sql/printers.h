// The printer of each output format, and a view of a catalog listing that keeps the columns a
// person reads, under names of their own.
#pragma once

#include <memory>
#include <ostream>
#include <utility>

#include "options.h"
#include "result_set.h"

namespace zorvan_sql {

std::unique_ptr<ResultPrinter> MakePrinter(Format format, std::ostream& out, const OutputStyle& style);

class ColumnPick : public ResultPrinter {
 public:
  // `columns`: the listing's column numbers from 1, and the names they show under.
  ColumnPick(ResultPrinter& to, std::vector<std::pair<int, std::string>> columns)
      : to_(to), columns_(std::move(columns)) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t rows, bool complete) override;
  void Affected(int64_t rows) override { to_.Affected(rows); }
  int64_t RowCount() const { return rows_; }

 private:
  ResultPrinter& to_;
  std::vector<std::pair<int, std::string>> columns_;
  int64_t rows_ = 0;
};

}  // namespace zorvan_sql
