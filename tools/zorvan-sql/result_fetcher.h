// One result set of a statement, read the way a host program reads it: every column bound to a
// host array (and a longint array of indicators), fetched a block of rows at a time, the rows
// handed to the printer block by block.
#pragma once

#include <cstdint>

#include "plugin_session.h"
#include "progress.h"
#include "result_set.h"

namespace zorvan_sql {

// The bound arrays of a block stay within this many bytes of row data: a block of wide text
// columns holds fewer rows than the block size asks.
constexpr int64_t kBlockBytes = 16 * 1024 * 1024;

class ResultFetcher {
 public:
  ResultFetcher(PluginSession& session, ResultPrinter& printer, Progress& progress, int32_t blockSize)
      : session_(session), printer_(printer), progress_(progress), blockSize_(blockSize) {}

  // Prints the current result set of `statementID`, which has `columnCount` columns; false when
  // a command failed (already reported).
  bool Print(int32_t statementID, int32_t columnCount);

 private:
  struct Bound {
    Column column;
    int32_t kind = 0;
  };
  bool Describe(int32_t statementID, int32_t columnCount, std::vector<Bound>* bound);
  bool SetAttribute(int32_t statementID, int32_t attribute, const std::string& variable);
  bool Bind(int32_t statementID, const std::vector<Bound>& bound, int32_t rows);
  // Empties the bound arrays: each fetch appends its rows to them.
  void EmptyArrays(const std::vector<Bound>& bound);
  // The rows of the last fetch; `cut` names the first value the driver had to cut, if any.
  std::vector<Row> TakeRows(const std::vector<Bound>& bound, int32_t rows, std::string* cut);

  PluginSession& session_;
  ResultPrinter& printer_;
  Progress& progress_;
  int32_t blockSize_;
};

}  // namespace zorvan_sql
