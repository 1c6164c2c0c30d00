// Runs SQL statements and catalog listings on one connection, each on a statement of its own,
// and prints every result set or row count they produce.
#pragma once

#include <cstdint>
#include <string>

#include "plugin_session.h"
#include "progress.h"
#include "result_fetcher.h"
#include "result_set.h"

namespace zorvan_sql {

class StatementRunner {
 public:
  StatementRunner(PluginSession& session, int32_t connectionID, ResultPrinter& printer,
                  Progress& progress, int32_t blockSize)
      : session_(session), connectionID_(connectionID), printer_(&printer),
        fetcher_(session, progress, blockSize) {}

  // Each returns false when a command failed or was cancelled (already reported).
  bool Run(const std::string& sql);
  // The catalog listings, to `printer` when one is given.
  bool Tables(ResultPrinter* printer = nullptr);
  bool Columns(const std::string& table, ResultPrinter* printer = nullptr);
  void SetPrinter(ResultPrinter& printer) { printer_ = &printer; }
  void SetMaxValueBytes(int64_t bytes) { fetcher_.SetMaxValueBytes(bytes); }
  // Asks the driver how the fetcher may read long values (see ResultFetcher::SetReadsInBlocks).
  void AskDriver();
  PluginSession& Session() { return session_; }

 private:
  // Allocates a statement, runs `execute` on it (a command taking the statement ID first), then
  // prints its results and drops it.
  template <typename Execute>
  bool OnNewStatement(const std::string& what, ResultPrinter& printer, bool countsRows,
                      Execute execute);
  bool Results(int32_t statementID, ResultPrinter& printer, bool countsRows);
  // Whether the value ODBC_SQLGetData reads after ODBC_SQLSetPos is the positioned row's: the
  // MariaDB driver answers SQL_GD_BLOCK, yet reads the block's first row whatever the position.
  bool PositionedReadsWork();

  PluginSession& session_;
  int32_t connectionID_;
  ResultPrinter* printer_;
  ResultFetcher fetcher_;
};

}  // namespace zorvan_sql
