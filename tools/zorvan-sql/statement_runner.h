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
      : session_(session), connectionID_(connectionID), printer_(printer),
        fetcher_(session, printer, progress, blockSize) {}

  // Each returns false when a command failed (already reported).
  bool Run(const std::string& sql);
  bool Tables();
  bool Columns(const std::string& table);
  PluginSession& Session() { return session_; }

 private:
  // Allocates a statement, runs `execute` on it (a command taking the statement ID first), then
  // prints its results and drops it.
  template <typename Execute>
  bool OnNewStatement(const std::string& what, Execute execute);
  bool Results(int32_t statementID);

  PluginSession& session_;
  int32_t connectionID_;
  ResultPrinter& printer_;
  ResultFetcher fetcher_;
};

}  // namespace zorvan_sql
