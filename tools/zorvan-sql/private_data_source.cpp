/*
 * Writes the given attributes as one ini section in a fresh temporary folder and points ODBCINI at
 * it until destruction, which undoes both.
 */
#include "private_data_source.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zorvan_sql {

PrivateDataSource::PrivateDataSource(
    const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-sql-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  const std::string ini = folder_ + "/odbc.ini";
  {
    std::ofstream out(ini, std::ios::binary | std::ios::trunc);
    out << '[' << kName << "]\n";
    for (const auto& [key, value] : attributes) out << key << " = " << value << '\n';
    if (!out) {
      std::error_code ignored;
      // A constructor that throws gets no destructor call, so the folder is removed here.
      std::filesystem::remove_all(folder_, ignored);
      throw std::runtime_error("cannot write " + ini);
    }
  }
  chmod(ini.c_str(), 0600);
  // Copied, since setenv may invalidate getenv's pointer; left empty when unset, so the destructor
  // unsets ODBCINI instead of setting it.
  if (const char* old = getenv("ODBCINI")) savedIni_ = old;
  setenv("ODBCINI", ini.c_str(), 1);
}

PrivateDataSource::~PrivateDataSource() {
  if (savedIni_)
    setenv("ODBCINI", savedIni_->c_str(), 1);
  else
    unsetenv("ODBCINI");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace zorvan_sql
