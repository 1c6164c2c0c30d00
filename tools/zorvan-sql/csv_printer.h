// Result sets as CSV: RFC 4180 quoting, a header record of column names, records ending in
// CRLF, each value's exact bytes. NULL is an empty field (or the --null text) and an empty string
// a quoted one (""), so the two stay apart. Row counts are left out: the output is data only.
#pragma once

#include <ostream>

#include "result_set.h"

namespace zorvan_sql {

// One field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF (quotes then
// doubled), or when it is empty.
std::string CsvField(const std::string& value);

class CsvPrinter : public ResultPrinter {
 public:
  explicit CsvPrinter(std::ostream& out, const OutputStyle& style = {}) : out_(out), style_(style) {}
  void Begin(const std::vector<Column>& columns) override;
  void Rows(const std::vector<Row>& rows) override;
  void End(int64_t /*rows*/, bool /*complete*/) override {}
  void Affected(int64_t /*rows*/) override {}

 private:
  void Record(const Row& row, bool header);
  std::ostream& out_;
  OutputStyle style_;
};

}  // namespace zorvan_sql
