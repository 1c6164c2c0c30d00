// A data source of the tool's own, made from a connection string's attributes: an odbc.ini in a
// temporary folder that ODBCINI points at while the tool runs, next to the machine's drivers
// (ODBCSYSINI is left alone). The user and password are not in it: they go to the connect call.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvan_sql {

class PrivateDataSource {
 public:
  static constexpr const char* kName = "ZorvanSqlConnection";

  // Throws std::runtime_error when the folder or the file cannot be made. Make it before the
  // plug-in is initialised: the driver manager reads its configuration then.
  explicit PrivateDataSource(const std::vector<std::pair<std::string, std::string>>& attributes);
  // Removes the folder and restores ODBCINI.
  ~PrivateDataSource();
  PrivateDataSource(const PrivateDataSource&) = delete;
  PrivateDataSource& operator=(const PrivateDataSource&) = delete;
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<std::string> savedIni_;
};

}  // namespace zorvan_sql
