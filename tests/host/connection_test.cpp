// Connection and environment commands through the shipped module, behind the build's driver
// manager in a private ODBC configuration: what the driver manager answers on the sandbox's own
// entries, and what each driver answers on its data source.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "odbc_trace.h"
#include "server_sources.h"

namespace {

using host::OdbcSandbox;
using host::TraceCalls;
using host::TraceDiagnostics;
using host::TraceShows;

const char* const kBadID = "Bad Statement/Connection ID";

// The attribute list of the sandbox's driver entry, as the driver manager gives it: each pair
// followed by a NUL. iODBC gives the entry of [ODBC Drivers] in its place.
std::string SandboxDriverAttributes() {
#ifdef ZORVAN_IODBC
  return "Installed";
#else
  std::string list;
  for (const std::string& pair : {std::string("Description=SQLite3 ODBC driver"),
                                  std::string("Driver=") + ZORVAN_SQLITE_DRIVER})
    list += pair + '\0';
  return list;
#endif
}

// A plain ODBC 3 environment and an unconnected connection of the test's own, for the driver
// manager's answers to the same calls.
struct PlainEnvironment {
  PlainEnvironment() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  }
  ~PlainEnvironment() {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // The SQLSTATE of the connection's first diagnostic.
  std::string State() {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &length);
    return reinterpret_cast<const char*>(state);
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
};

using ConnectionTest = OdbcTest;
class ConnectionOnDriver : public DriverTest {};
INSTANTIATE_ON_EVERY_DRIVER(ConnectionOnDriver);

// A data source without credentials of its own, on a server that checks them.
class ConnectionWithCredentials : public DriverTest {
 protected:
  int32_t ConnectAs(const std::string& user, const std::string& password) {
    const int32_t id = AllocConnect();
    auto call = Call();
    call->AddLong(id);
    call->AddString(Profile().noCredentialsDataSource);
    call->AddString(user);
    call->AddString(password);
    const int32_t result = call->Run(host::kODBC_SQLConnect);
    if (SQL_SUCCEEDED(result)) Disconnect(id);
    return result;
  }
  // The same through plain ODBC.
  SQLRETURN PlainConnectAs(const std::string& user, const std::string& password) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string source = Profile().noCredentialsDataSource, name = user, secret = password;
    const SQLRETURN rc =
        SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(source.data()), SQL_NTS,
                   reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS,
                   reinterpret_cast<SQLCHAR*>(secret.data()), SQL_NTS);
    if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rc;
  }
};
INSTANTIATE_ON_EVERY_SERVER(ConnectionWithCredentials);

TEST_P(ConnectionWithCredentials, TheUserAndPasswordReachTheServer) {
  const host::ServerState server = host::ReadServerState(Profile().serverKey);
  // Never printed: only results are compared.
  const std::string wrong = server.password + "-not";
  const struct {
    const char* label;
    std::string user, password;
  } cases[] = {{"the run's user and password", server.user, server.password},
               {"a wrong password", server.user, wrong},
               {"none", "", ""}};
  const SQLRETURN right = PlainConnectAs(server.user, server.password);
  ASSERT_TRUE(SQL_SUCCEEDED(right));
  ASSERT_FALSE(SQL_SUCCEEDED(PlainConnectAs(server.user, wrong))) << "the server checks no password";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ConnectAs(c.user, c.password), PlainConnectAs(c.user, c.password));
  }
}

TEST_F(ConnectionTest, IdsCountFrom10001AndAreNeverHandedOutAgain) {
  EXPECT_EQ(AllocConnect(), 10001);
  EXPECT_EQ(AllocConnect(), 10002);
  // Never connected: the driver manager's answer.
  EXPECT_EQ(Disconnect(10001), SQLDisconnect(PlainEnvironment().dbc));
  EXPECT_EQ(AllocConnect(), 10003);
}

TEST_P(ConnectionOnDriver, ConnectsToTheDataSourceAndDisconnects) {
  const int32_t id = AllocConnect();
  Trace();
  EXPECT_EQ(Connect(id), SQL_SUCCESS);
  const std::string connect = Trace();
  EXPECT_TRUE(TraceShows(connect, "SQLConnect"));
  const auto connected = host::TraceArguments(connect, "SQLConnect");
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0].at(0).rfind("[" + DataSource() + "]", 0), 0u) << connected[0].at(0);
  EXPECT_TRUE(TraceDiagnostics(connect).empty());
  // The driver opened (and so made) the database file that the data source names.
  if (Profile().Embedded()) {
    EXPECT_TRUE(std::filesystem::exists(Sandbox().DatabasePath()));
  }

  EXPECT_EQ(EndTran(SQL_HANDLE_DBC, id), SQL_SUCCESS);
  EXPECT_EQ(Disconnect(id), SQL_SUCCESS);
  const std::string disconnect = Trace();
  EXPECT_TRUE(TraceShows(disconnect, "SQLDisconnect"));
  // The handle nothing can reach any more is released.
  EXPECT_TRUE(TraceShows(disconnect, "SQLFreeHandle"));
  EXPECT_TRUE(TraceDiagnostics(disconnect).empty());
  EXPECT_TRUE(Host().Alerts().empty());
}

TEST_F(ConnectionTest, UnknownDataSourceFailsWithTheDriverManagersDiagnostics) {
  PlainEnvironment plain;
  SQLCHAR missing[] = "NoSuchSource";
  const SQLRETURN expected = SQLConnect(plain.dbc, missing, SQL_NTS, nullptr, 0, nullptr, 0);
  ASSERT_FALSE(SQL_SUCCEEDED(expected));
  const std::string state = plain.State();
  const int32_t id = AllocConnect();
  Trace();
  EXPECT_EQ(Connect(id, "NoSuchSource"), expected);
  const std::vector<std::string> diagnostics = TraceDiagnostics(Trace());
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0], state);
  // An ODBC error with no handler set shows only as the result.
  EXPECT_TRUE(Host().Alerts().empty());
  // The connection stays registered and usable.
  EXPECT_EQ(Connect(id), SQL_SUCCESS);
}

// Every command that resolves a connection ID, given one that names no connection: never
// registered, 0, and one that died with ODBC_SQLDisconnect.
TEST_F(ConnectionTest, UnregisteredIdIsRefusedWithoutOutputOrDriverCall) {
  const int32_t dead = OpenConnection();
  ASSERT_EQ(Disconnect(dead), SQL_SUCCESS);
  struct Command {
    const char* name;
    int32_t selector;
    std::function<void(host::CommandCall&)> addRest;  // the parameters after the ID
    int outputText;                                   // its output text parameter, 0 for none
  };
  const std::vector<Command> commands = {
      {"Connect", host::kODBC_SQLConnect,
       [](host::CommandCall& c) {
         c.AddString(OdbcSandbox::kDataSource);
         c.AddString("");
         c.AddString("");
       },
       0},
      {"BrowseConnect", host::kODBC_SQLBrowseConnect,
       [](host::CommandCall& c) {
         c.AddText("DSN=ZorvanDemo");
         c.AddEmptyText();
       },
       3},
      {"NativeSql", host::kODBC_SQLNativeSql,
       [](host::CommandCall& c) {
         c.AddText("SELECT 1");
         c.AddEmptyText();
       },
       3},
      {"Disconnect", host::kODBC_SQLDisconnect, [](host::CommandCall&) {}, 0},
  };
  for (const Command& command : commands) {
    for (int32_t id : {10999, 0, -1, dead}) {
      SCOPED_TRACE(std::string(command.name) + " with ID " + std::to_string(id));
      Trace();
      Host().ClearAlerts();
      auto call = Call();
      call->AddLong(id);
      command.addRest(*call);
      EXPECT_EQ(call->Run(command.selector), 11003);
      EXPECT_EQ(call->Long(1), id);
      if (command.outputText != 0) {
        const TextParameter text = call->TextRecord(command.outputText);
        const PA_Handle handle = text.handle;
        const int16_t length = text.length;
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(length, 0);
      }
      EXPECT_EQ(Host().Alerts(), std::vector<std::string>{kBadID});
      EXPECT_EQ(TraceCalls(Trace()), 0);
    }
  }
}

TEST_P(ConnectionOnDriver, DisconnectKillsTheIdWhateverTheDriverAnswers) {
  struct Case {
    const char* name;
    bool connect;
    int32_t expected;
  };
  for (const Case& c :
       {Case{"connected", true, SQL_SUCCESS}, Case{"never connected", false, SQL_ERROR}}) {
    SCOPED_TRACE(c.name);
    const int32_t id = c.connect ? OpenConnection() : AllocConnect();
    EXPECT_EQ(Disconnect(id), c.expected);
    Trace();
    EXPECT_EQ(Connect(id), 11003);
    EXPECT_EQ(Disconnect(id), 11003);
    EXPECT_EQ(TraceCalls(Trace()), 0);
  }
}

// unixODBC refuses a null handle before its trace records the call; iODBC records it.
#ifdef ZORVAN_IODBC
constexpr bool kNullHandleTraced = true;
#else
constexpr bool kNullHandleTraced = false;
#endif

TEST_P(ConnectionOnDriver, EndTranChoosesTheHandleByType) {
  const int32_t open = OpenConnection();
  // What the driver manager answers for a null connection handle.
  const SQLRETURN nullHandle = SQLEndTran(SQL_HANDLE_DBC, SQL_NULL_HANDLE, SQL_COMMIT);
  struct Case {
    int32_t type;
    int32_t id;
    int32_t expected;
    bool traced;  // whether the trace shows the call
  };
  const Case cases[] = {
      {SQL_HANDLE_ENV, 0, 11003, false},
      {SQL_HANDLE_DBC, 0, 11003, false},
      // The whole environment, whatever non-zero ID comes with it.
      {SQL_HANDLE_ENV, 4711, SQL_SUCCESS, true},
      {SQL_HANDLE_ENV, open, SQL_SUCCESS, true},
      {SQL_HANDLE_DBC, open, SQL_SUCCESS, true},
      // The type is a 16-bit number: one beyond it is refused, not wrapped onto another type.
      {0x10000 + SQL_HANDLE_DBC, open, 11019, false},
      // A non-zero ID that names nothing goes on as a null handle, and the driver manager says so.
      {SQL_HANDLE_DBC, 10999, nullHandle, kNullHandleTraced},
      {SQL_HANDLE_STMT, open, nullHandle, true},  // any other type: a null handle too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", ID " + std::to_string(c.id));
    Trace();
    Host().ClearAlerts();
    EXPECT_EQ(EndTran(c.type, c.id), c.expected);
    const std::string trace = Trace();
    EXPECT_EQ(TraceShows(trace, "SQLEndTran"), c.traced);
    EXPECT_EQ(Host().Alerts().size(), c.expected >= 11003 ? 1u : 0u);
  }
  EXPECT_EQ(EndTran(SQL_HANDLE_DBC, open, SQL_ROLLBACK), SQL_SUCCESS);
}

TEST_F(ConnectionTest, EnvironmentAttributesAreSetAndRead) {
  struct Case {
    const char* name;
    int32_t attribute;
    int32_t value;
    int32_t expected;
    bool reachesDriverManager;
  };
  PlainEnvironment plain;
  const Case cases[] = {
      {"ODBC version", SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3, SQL_SUCCESS, true},
      {"unknown attribute", 12345, 1,
       SQLSetEnvAttr(plain.env, 12345, reinterpret_cast<SQLPOINTER>(1), 0), true},
      // The driver manager reads this one's value as the address of a string: a longint would be
      // dereferenced.
#ifdef SQL_ATTR_UNIXODBC_ENVATTR
      {"attribute taking an address", SQL_ATTR_UNIXODBC_ENVATTR, 7, SQL_ERROR, false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace();
    auto call = Call();
    call->AddLong(c.attribute);
    call->AddLong(c.value);
    EXPECT_EQ(call->Run(host::kODBC_SQLSetEnvAttr), c.expected);
    EXPECT_EQ(TraceShows(Trace(), "SQLSetEnvAttr"), c.reachesDriverManager);
  }
  EXPECT_TRUE(Host().Alerts().empty());

  struct Read {
    const char* name;
    int32_t attribute;
    int32_t expected;
    int32_t value;
  };
  // The driver manager's answers on a plain environment; the value is written whatever the
  // answer (for an unknown attribute, the 0 it started with).
  const auto plainRead = [&](const char* name, SQLINTEGER attribute) {
    SQLINTEGER value = 0;
    const SQLRETURN rc = SQLGetEnvAttr(plain.env, attribute, &value, 0, nullptr);
    return Read{name, attribute, rc, value};
  };
  for (const Read& r : {plainRead("ODBC version", SQL_ATTR_ODBC_VERSION),
                        plainRead("output NTS", SQL_ATTR_OUTPUT_NTS),
                        plainRead("unknown attribute", 12345)}) {
    SCOPED_TRACE(r.name);
    auto call = Call();
    call->AddLong(r.attribute);
    call->AddLong(-99);
    EXPECT_EQ(call->Run(host::kODBC_SQLGetEnvAttr), r.expected);
    EXPECT_EQ(call->Long(2), r.value);
  }
}

// ODBC_SQLDataSources and ODBC_SQLDrivers walk their lists from SQL_FETCH_FIRST with
// SQL_FETCH_NEXT; the end is SQL_NO_DATA with both texts emptied.
TEST_F(ConnectionTest, DataSourcesAndDriversWalkToTheEnd) {
  struct List {
    const char* name;
    int32_t selector;
    std::string first;
    std::string second;
  };
  const std::string driverAttributes = SandboxDriverAttributes();
  const std::size_t liveHandles = Host().Handles().LiveCount();
  const List lists[] = {
      {"data sources", host::kODBC_SQLDataSources, OdbcSandbox::kDataSource, OdbcSandbox::kDriver},
      // The attribute list keeps its separators: it goes on with the length the driver manager
      // reports.
      {"drivers", host::kODBC_SQLDrivers, OdbcSandbox::kDriver, driverAttributes},
  };
  for (const List& list : lists) {
    SCOPED_TRACE(list.name);
    auto call = Call();
    call->AddLong(SQL_FETCH_FIRST);
    call->AddText("left over");
    call->AddText("from before");
    EXPECT_EQ(call->Run(list.selector), SQL_SUCCESS);
    EXPECT_EQ(call->Text(2), list.first);
    EXPECT_EQ(call->Text(3), list.second);

    auto next = Call();
    next->AddLong(SQL_FETCH_NEXT);
    next->AddText("left over");
    next->AddText("from before");
    EXPECT_EQ(next->Run(list.selector), SQL_NO_DATA);
    EXPECT_EQ(next->Text(2), "");
    EXPECT_EQ(next->Text(3), "");
  }
  // The texts the commands replaced were released: only the calls held the ones they made.
  EXPECT_EQ(Host().Handles().LiveCount(), liveHandles);
  EXPECT_TRUE(Host().Alerts().empty());
}

// A driver entry whose attributes fill or outgrow the output buffer; the driver manager reports
// their whole length and hands over what fits, whole pairs only when it truncates.
struct DriverEntryCase {
  std::size_t length;  // of the attribute list, as the driver manager reports it
  int32_t result;
  std::size_t handed;  // 0: a prefix of whole pairs
};
// ctest's listing shows the case, not its bytes.
void PrintTo(const DriverEntryCase& entry, std::ostream* out) {
  *out << "length " << entry.length << ", result " << entry.result << ", handed " << entry.handed;
}

class LongDriverEntryTest : public ConnectionTest,
                            public ::testing::WithParamInterface<DriverEntryCase> {
 protected:
  void Configure(host::OdbcSandbox& sandbox) override {
    std::ofstream ini(sandbox.Folder() + "/odbcinst.ini", std::ios::app);
    std::size_t total = SandboxDriverAttributes().size();
    for (int i = 10; total < GetParam().length; ++i) {
      const std::string key = "Attribute" + std::to_string(i) + "=";
      // Each pair is followed by a NUL in the list; the last one makes the length exact.
      const std::size_t room = GetParam().length - total - key.size() - 1;
      const std::size_t value = room <= 900 ? room : (room < 930 ? 450 : 900);
      const std::string attribute = key + std::string(value, 'v');
      ini << attribute << '\n';
      attributes_ += attribute + '\0';
      total += attribute.size() + 1;
    }
  }
  std::string attributes_;
};

TEST_P(LongDriverEntryTest, AttributesBeyondTheBufferAreCutToWhatItHolds) {
#ifdef ZORVAN_IODBC
  GTEST_SKIP() << "iODBC answers the driver's entry of [ODBC Drivers], never its attributes";
#endif
  const std::string all = SandboxDriverAttributes() + attributes_;
  ASSERT_EQ(all.size(), GetParam().length);
  auto call = Call();
  call->AddLong(SQL_FETCH_FIRST);
  call->AddEmptyText();
  call->AddEmptyText();
  EXPECT_EQ(call->Run(host::kODBC_SQLDrivers), GetParam().result);
  const std::string handed = call->Text(3);
  ASSERT_GT(handed.size(), 15000u);
  EXPECT_LT(handed.size(), 16000u);
  if (GetParam().handed != 0) {
    EXPECT_EQ(handed.size(), GetParam().handed);
  }
  // What the driver manager wrote, and nothing from outside it: not even the zero fill, nor its
  // terminator.
  EXPECT_NE(handed.back(), '\0');
  EXPECT_EQ(handed, all.substr(0, handed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    ReportedLengths, LongDriverEntryTest,
    ::testing::Values(
        // Exactly the buffer's size: the last byte holds the terminator, 15999 characters remain.
        DriverEntryCase{16000, SQL_SUCCESS, 15999},
        DriverEntryCase{18000, SQL_SUCCESS_WITH_INFO, 0}),
    [](const ::testing::TestParamInfo<DriverEntryCase>& entry) {
      return "Length" + std::to_string(entry.param.length);
    });

TEST_P(ConnectionOnDriver, NativeSqlHandsBackAtMostWhatItsBufferHolds) {
  const int32_t id = OpenConnection();
  struct Case {
    std::size_t length;
    int32_t expected;
    std::size_t handedBack;
  };
  // 15999 characters and a terminator fill the output buffer; beyond that the driver reports the
  // whole length and truncates.
  for (const Case& c :
       {Case{8, SQL_SUCCESS, 8}, Case{15999, SQL_SUCCESS, 15999},
        Case{16000, SQL_SUCCESS_WITH_INFO, 15999}, Case{30000, SQL_SUCCESS_WITH_INFO, 15999}}) {
    SCOPED_TRACE(c.length);
    const std::string sql =
        c.length < 10 ? std::string("SELECT 1") : "SELECT '" + std::string(c.length - 9, 'x') + "'";
    ASSERT_EQ(sql.size(), c.length);
    auto call = Call();
    call->AddLong(id);
    call->AddText(sql);
    call->AddEmptyText();
    EXPECT_EQ(call->Run(host::kODBC_SQLNativeSql), c.expected);
    EXPECT_EQ(call->Text(3), sql.substr(0, c.handedBack));
    const int16_t length = call->TextRecord(3).length;
    EXPECT_EQ(length, static_cast<int16_t>(c.handedBack));
  }
}

TEST_P(ConnectionOnDriver, BrowseConnectReportsWhatTheDriverAnswers) {
  const std::string request = "DSN=" + DataSource();
  // The driver's own answer to the same request, on a connection of the test's own.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string in = request;
  SQLCHAR out[16000] = {0};
  SQLSMALLINT outLength = 0;
  const SQLRETURN expected = SQLBrowseConnect(dbc, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                              out, sizeof out, &outLength);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);

  const int32_t id = AllocConnect();
  auto call = Call();
  call->AddLong(id);
  call->AddText(request);
  call->AddText("left over");
  EXPECT_EQ(call->Run(host::kODBC_SQLBrowseConnect), expected);
  // Refused (these drivers offer no browsing: the driver manager says so), the text is emptied.
  EXPECT_EQ(call->Text(3), SQL_SUCCEEDED(expected) || expected == SQL_NEED_DATA
                               ? std::string(reinterpret_cast<char*>(out))
                               : std::string());
  if (expected == SQL_ERROR) {
    EXPECT_EQ(Connect(id), SQL_SUCCESS);  // the connection stays registered
  }

  // Longer than a 16-bit length can say: the longest one goes on, never a negative one (the
  // driver manager then reads a data source name too long to be one). Its verdict on the same
  // request with that length, asked through plain ODBC, is the reference.
  std::string longRequest = "DSN=" + std::string(40000, 'x');
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLBrowseConnect(dbc, reinterpret_cast<SQLCHAR*>(longRequest.data()), 32767, out, sizeof out,
                   &outLength);
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, nullptr);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  Trace();
  auto longCall = Call();
  longCall->AddLong(AllocConnect());
  longCall->AddText(longRequest);
  longCall->AddText("left over");
  EXPECT_EQ(longCall->Run(host::kODBC_SQLBrowseConnect), SQL_ERROR);
  const std::string trace = Trace();
  const auto sent = host::TraceArguments(trace, "SQLBrowseConnect");
  ASSERT_EQ(sent.size(), 1u);
  const std::string end = "][32767]";
  EXPECT_TRUE(!sent[0].empty() && sent[0][0].size() > end.size() &&
              sent[0][0].compare(sent[0][0].size() - end.size(), end.size(), end) == 0);
  EXPECT_EQ(TraceDiagnostics(trace), std::vector<std::string>{reinterpret_cast<const char*>(state)});
  EXPECT_EQ(longCall->Text(3), "");
}

}  // namespace
