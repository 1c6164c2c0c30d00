#include "driver_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "server_sources.h"
#include "variable_store.h"

namespace {

bool RunsInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Tests run in parallel on one server: each works in a database of its own.
std::string NewDatabaseName() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return kTestDatabasePrefix + std::to_string(getpid()) + "_" + std::to_string(now % 1000000);
}

}  // namespace

std::string UpperHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return out;
}

void DriverTest::SetUp() {
  const std::string reason = UnavailableReason(Profile());
  if (!reason.empty()) {
    if (RunsInCi()) FAIL() << reason;
    GTEST_SKIP() << reason;
  }
  OdbcTest::SetUp();
  if (HasFatalFailure()) return;
  Host().Variables().SetCompiled(GetParam().compiled);
  // A compiled database hands pointers over in host blocks, which any host call may move.
  Host().Handles().MoveOnEveryCall(GetParam().compiled);
}

void DriverTest::TearDown() {
  plain_.reset();
  OdbcTest::TearDown();
  admin_.reset();
}

void DriverTest::Configure(host::OdbcSandbox& sandbox) {
  if (Profile().Embedded()) return;
  const std::string database = NewDatabaseName();
  host::AddServerSources(sandbox, ZORVAN_CONFIG_DIR,
                         {ZORVAN_POSTGRES_DRIVER, ZORVAN_MARIADB_DRIVER}, database);
  // Kept until the test ends: iODBC stops its trace for good when a process frees its last
  // environment, and the tests read the plug-in's calls from that trace.
  admin_ = std::make_unique<PlainOdbc>(std::string("DSN=") + Profile().adminDataSource);
  admin_->Exec(Profile().createDatabase + database + Profile().createOptions);
}

std::string DriverTest::DataSource() const {
  return GetParam().charsets == host::Charsets::kUtf8 ? Profile().defaultDataSource
                                                      : Profile().dataSource;
}

PlainOdbc& DriverTest::Plain() {
  if (!plain_) plain_ = PlainWith("");
  return *plain_;
}

std::unique_ptr<PlainOdbc> DriverTest::PlainWith(const std::string& attributes) {
  return std::make_unique<PlainOdbc>("DSN=" + DataSource() + attributes);
}

std::unique_ptr<PlainOdbc> DriverTest::Utf8Client() {
  return std::make_unique<PlainOdbc>(std::string("DSN=") + Profile().defaultDataSource);
}

std::string DriverTest::StoredHex(const std::string& table, const std::string& column,
                                  const std::string& where) {
  std::string expression = Profile().storedHex;
  expression.replace(expression.find("{}"), 2, column);
  const PlainOdbc::Rows rows = Plain().Query("SELECT " + expression + " FROM " + table + " WHERE " + where);
  return rows.empty() ? "no row" : rows[0][0];
}
