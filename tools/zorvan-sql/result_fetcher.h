// One result set of a statement, read the way a host program reads it: every column but binary
// ones bound to a host array (and a longint array of indicators), fetched a block of rows at a
// time. A text value longer than its bound element holds is read again whole, in pieces, with
// ODBC_SQLGetData, once its row is the current one: after ODBC_SQLSetPos where the driver reads
// a positioned row, else after scrolling back to that row alone. Binary values are read with
// ODBC_SQLGetData always, a row at a time. The rows go to the printer block by block.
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
  ResultFetcher(PluginSession& session, Progress& progress, int32_t blockSize)
      : session_(session), progress_(progress), blockSize_(blockSize) {}
  // Longer text and binary values are cut to this many bytes, with a warning; 0: none is.
  void SetMaxValueBytes(int64_t bytes) { maxValueBytes_ = bytes; }
  // Whether the driver reads a value of any row of a block after ODBC_SQLSetPos (SQL_GD_BLOCK,
  // and it does so in fact). Then a value cut in a block is read again that way. Without it, a
  // result with a character column is fetched in blocks on a static cursor, and a cut value's row
  // is fetched again alone to read it whole; where the driver gives no static cursor, such a
  // result is fetched a row at a time (the SQLite driver keeps no declared size either).
  void SetReadsInBlocks(bool reads) { readsInBlocks_ = reads; }
  // Asks for a static cursor on a statement about to run, where cut values need one.
  void PrepareStatement(int32_t statementID);

  // Whether, with the result of `statementID` (one character column) fetched in a block, the
  // value read after positioning on row `row` is `expected`; reports nothing.
  bool ReadsPositionedRow(int32_t statementID, int32_t row, const std::string& expected);

  // Prints the current result set of `statementID`, which has `columnCount` columns; false when
  // a command failed or was cancelled (already reported).
  bool Print(int32_t statementID, int32_t columnCount, ResultPrinter& printer);

 private:
  struct Bound {
    Column column;
    int32_t kind = 0;    // of the bound array; 0 for a column read with ODBC_SQLGetData
    bool binary = false;  // read as bytes, shown in hex
    bool asBytes = false;  // read as bytes, shown as they are: the driver's own text
  };
  bool Describe(int32_t statementID, int32_t columnCount, std::vector<Bound>* bound);
  // Each reports a failure unless `report` is false.
  bool SetAttribute(int32_t statementID, int32_t attribute, const std::string& variable,
                    bool report = true);
  bool Bind(int32_t statementID, const std::vector<Bound>& bound, int32_t rows, bool report = true);
  bool BindColumn(int32_t statementID, const std::vector<Bound>& bound, std::size_t column,
                  int32_t rows, bool report = true);
  // Rows of a block: as many as the block size asks, within kBlockBytes.
  int32_t BlockRows(const std::vector<Bound>& bound) const;
  // Empties the bound arrays: each fetch appends its rows to them.
  void EmptyArrays(const std::vector<Bound>& bound);
  // The rows of the last fetch, and the values the driver had to cut (row and column from 0).
  std::vector<Row> TakeRows(const std::vector<Bound>& bound, int32_t rows,
                            std::vector<std::pair<int32_t, std::size_t>>* cut);
  // Whether the statement's cursor is static: its rows may be fetched again.
  bool Scrolls(int32_t statementID);
  // Binds the columns that hold a value cut in a string element to text elements, and fits the
  // block's rows to them; `grown` says whether any was. False when a command failed (reported).
  bool Grow(int32_t statementID, std::vector<Bound>& bound,
            const std::vector<std::pair<int32_t, std::size_t>>& cut, int32_t* rows, bool* grown);
  // Reads the cut values of the block again whole, each row fetched alone again, `before` rows
  // of the result before the block, then sets the row array size back to `rows`; false when a
  // command failed or was cancelled (reported).
  bool ScrollToCut(int32_t statementID, std::vector<Bound>& bound, int64_t before, int32_t rows,
                   const std::vector<std::pair<int32_t, std::size_t>>& cut, std::vector<Row>* block);
  // Reads the cut values again whole; false when a command failed (reported).
  bool ReadCut(int32_t statementID, std::vector<Bound>& bound, int32_t rows,
               const std::vector<std::pair<int32_t, std::size_t>>& cut, std::vector<Row>* block);
  // Reads the value of column `number` of the current row in pieces; false when a command
  // failed or was cancelled (reported).
  bool ReadWhole(int32_t statementID, int32_t number, Bound& bound, Value* value, bool report = true);
  // Cuts a value to --max-value-size, warning once a result; whether it did.
  bool Capped(const Bound& bound, std::string* value);

  PluginSession& session_;
  Progress& progress_;
  int32_t blockSize_;
  int64_t maxValueBytes_ = 0;
  bool readsInBlocks_ = false;
  bool cutWarned_ = false;
  bool conversionWarned_ = false;  // of a connection
};

// Bytes as the tool shows binary values on every driver: \x and two lowercase hex digits a byte.
std::string HexText(const std::string& bytes);

}  // namespace zorvan_sql
