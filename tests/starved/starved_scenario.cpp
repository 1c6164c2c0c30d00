/*
 * Replays one ODBC session through the plug-in with a different memory request refused each time,
 * and judges how the commands cope. Sweep calls Run once unarmed to count the requests, then once
 * for each number in that count. Run resets the host variables, arms the refusal and hands the
 * steps to Unit in a fixed order, as later steps use the table, rows and statements that earlier
 * ones left. The steps send their plug-in calls through Command, which compares the result with
 * the refusal's count and the codes the error handler collected. A step broken off is run a second
 * time, so it must cope with its own half-done work.
 */
#include "starved_scenario.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "command_numbers.h"
#include "method_registry.h"

namespace {

constexpr int32_t kMemoryFailure = 11007;
constexpr int32_t kSetErrorHandler = 59;
// The length is given because the first byte is zero: built from the literal alone, the string
// would stop there and be empty.
const std::string kBlob("\x00\x01\x7F\x80\xFE\xFF", 6);

// {11007, -1} becomes "[11007, -1]" and an empty list "[]", so a failure message also shows that
// the handler did not run at all.
std::string Join(const std::vector<int32_t>& codes) {
  std::string joined;
  for (int32_t code : codes) joined += (joined.empty() ? "" : ", ") + std::to_string(code);
  return "[" + joined + "]";
}

}  // namespace

void StarvedScenario::SetUp() {
  BindingCommands::SetUp();
  // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to be
  // looked for here before the host is used.
  if (IsSkipped() || HasFatalFailure()) return;
  // The log of host calls would grow by every run.
  Host().RecordCalls(false);
  // The codes pile up in handlerCodes_ in the order the handler is run; Command empties the list
  // before each call, so what it finds afterwards belongs to that call alone.
  Host().Methods().Add("OnError", [this](const std::vector<PA_Variable>& parameters) {
    handlerCodes_.push_back(host::LongintOf(parameters.at(0)));
    return host::UndefinedValue();
  });
  auto call = Call();
  call->AddString("OnError");
  call->Run(kSetErrorHandler);
}



// The count only goes up, so once this is true it stays true for the rest of the run; Command has
// to compare before and after to find where the refusal fell. With armed_ at 0 refusal_ is not
// even read.
bool StarvedScenario::Fired() const { return armed_ != 0 && refusal_->Count() >= armed_; }

bool StarvedScenario::Command(const char* what, std::initializer_list<int32_t> ok,
                              const std::function<int32_t()>& run) {
  const bool firedBefore = Fired();
  handlerCodes_.clear();
  const int32_t result = run();
  // True for at most one command in a run: the one during which the count reached armed_. Later
  // commands find firedBefore already true.
  const bool here = !firedBefore && Fired();
  if (here) refusedIn_ = what;
  // Checked whatever the result, because a command that gave up half-way must have unlocked its
  // blocks as well.
  EXPECT_EQ(Host().Handles().LockedCount(), 0u) << what << ": blocks left locked";
  if (std::find(ok.begin(), ok.end(), result) != ok.end()) {
    // Collected over the whole sweep, not per run, so a command that gets by without several of
    // its requests is listed once for each.
    if (here) absorbed_ += std::string(absorbed_.empty() ? "" : ", ") + what;
    return true;
  }
  // An unexpected result in a command that met no refusal is a failure at once. The message names
  // the command the refusal fell in earlier, if there was one, since the harm may have been done
  // there.
  if (!here) {
    ADD_FAILURE() << what << " answered " << result << " with nothing refused in it"
                  << (refusedIn_.empty() ? "" : "; the refusal fell in " + refusedIn_);
    return false;
  }
  // Either code will do, but the handler must have run exactly once and with the same code: 11007
  // with the handler run twice, or SQL_ERROR with the handler given 11007, does not count as
  // reported.
  const bool reported = (result == kMemoryFailure && handlerCodes_ == std::vector<int32_t>{kMemoryFailure}) ||
                        (result == SQL_ERROR && handlerCodes_ == std::vector<int32_t>{SQL_ERROR});
  ++reported_;
  if (!reported)
    ADD_FAILURE() << what << " met the refusal and answered " << result
                  << ", the error handler run with " << Join(handlerCodes_);
  // False even when the refusal was reported as it should be: the step stops here, and Unit starts
  // it again from its beginning.
  return false;
}

void StarvedScenario::Unit(const char* what, const std::function<bool()>& unit) {
  // A recorded failure rules out the second try, which would only add failures that follow from
  // the first.
  if (unit() || HasFailure()) return;
  EXPECT_TRUE(unit()) << what << " fails again once the refusal is spent";
}

void StarvedScenario::ResetVariables() {
  auto& handles = Host().Handles();
  // The first item of each list is element 0, which is not sent: elements 1 to 3 make the three
  // rows of Insert, so id 1 goes with 1.5, "un", 29/2/2024 and true.
  SetVar("p id", host::ArrayOf<int32_t>(handles, kindArrayLongint, {0, 1, 2, 3}));
  SetVar("p r", host::ArrayOf<double>(handles, kindArrayReal, {0, 1.5, -2.25, 1e10}));
  SetVar("p t", host::TextArray(Host(), {"", "un", "deux", "trois"}));
  PA_Variable dates = host::NewArray(handles, kindArrayDate, 3);
  host::PutElement(dates, 1, host::HostDate{29, 2, 2024});
  host::PutElement(dates, 2, host::HostDate{1, 1, 2000});
  host::PutElement(dates, 3, host::HostDate{31, 12, 1999});
  SetVar("p d", dates);
  SetVar("p b", host::BooleanArray(handles, {false, true, false, true}));
  SetVar("blob", host::BlobValue(handles, kBlob));
  SetVar("f id", host::NewArray(handles, kindArrayLongint, 2));
  SetVar("f r", host::NewArray(handles, kindArrayReal, 2));
  SetVar("f t", host::NewArray(handles, kindArrayText, 2));
  SetVar("f d", host::NewArray(handles, kindArrayDate, 2));
  SetVar("f b", host::NewArray(handles, kindArrayBoolean, 2));
  SetVar("f status", host::NewArray(handles, kindArrayLongint, 0));
  SetVar("f fetched", host::LongintValue(-1));
  SetVar("g text", host::TextValue(handles, ""));
  // A BLOB arrives in pieces of the variable's size.
  SetVar("g blob", host::BlobValue(handles, std::string(kBlob.size(), '?')));
  SetVar("g name", host::TextValue(handles, ""));
  SetVar("attr value", host::LongintValue(0));
}

// Each array is walked from element 1 to its own count, so a missing or surplus element changes
// the text, and the bars keep the values of one array from passing for those of the next.
std::string StarvedScenario::Fetched() {
  std::string shown;
  const PA_Variable ids = Var("f id"), reals = Var("f r"), dates = Var("f d"), flags = Var("f b");
  for (int32_t i = 1; i <= ids.u.array.count; ++i) shown += std::to_string(host::ElementOf<int32_t>(ids, i)) + ";";
  shown += "|";
  // std::to_string gives six decimals, 1.5 as 1.500000, so a difference smaller than that does not
  // show.
  for (int32_t i = 1; i <= reals.u.array.count; ++i) shown += std::to_string(host::ElementOf<double>(reals, i)) + ";";
  shown += "|";
  for (int32_t i = 1; i <= Count("f t"); ++i) shown += host::TextElementOf(Host(), Var("f t"), i) + ";";
  shown += "|";
  for (int32_t i = 1; i <= dates.u.array.count; ++i) {
    const auto date = host::ElementOf<host::HostDate>(dates, i);
    shown += std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year) + ";";
  }
  shown += "|";
  for (int32_t i = 1; i <= flags.u.array.count; ++i) shown += host::BooleanElementOf(flags, i) ? "t;" : "f;";
  shown += "|";
  const PA_Variable statuses = Var("f status");
  for (int32_t i = 1; i <= statuses.u.array.count; ++i) shown += std::to_string(host::ElementOf<int32_t>(statuses, i)) + ";";
  shown += "|" + std::to_string(Long("f fetched"));
  return shown;
}

// Goes on from where a refused attempt stopped. Each member is set only once its command has
// succeeded, so a second call skips what is already open instead of allocating it twice.
bool StarvedScenario::Open() {
  if (conn_ == 0) {
    int32_t id = 0;
    if (!Command("ODBC_SQLAllocConnect", {SQL_SUCCESS}, [&] {
          auto call = Call();
          call->AddLong(0);
          const int32_t result = call->Run(host::kODBC_SQLAllocConnect);
          // Parameters are read back by position, counted from 1: the new id comes back in the
          // first one here, and in the second one for a statement, after the connection.
          id = call->Long(1);
          return result;
        }))
      return false;
    conn_ = id;
  }
  if (!connected_) {
    if (!Command("ODBC_SQLConnect", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO}, [&] { return Connect(conn_); }))
      return false;
    connected_ = true;
  }
  for (int32_t* statement : {&insert_, &update_, &select_}) {
    // Set by an earlier attempt that was refused at a later statement.
    if (*statement != 0) continue;
    int32_t id = 0;
    if (!Command("ODBC_SQLAllocStmt", {SQL_SUCCESS}, [&] {
          auto call = Call();
          call->AddLong(conn_);
          call->AddLong(0);
          const int32_t result = call->Run(host::kODBC_SQLAllocStmt);
          id = call->Long(2);
          return result;
        }))
      return false;
    *statement = id;
  }
  return true;
}

bool StarvedScenario::MakeTable() {
  const std::string create =
      "CREATE TABLE zs (id INTEGER PRIMARY KEY, r " + Plain().ColumnType(SQL_DOUBLE, 0) + ", t " +
      Plain().ColumnType(SQL_LONGVARCHAR, 0) + ", d " + Plain().ColumnType(SQL_TYPE_DATE, 0) + ", b " +
      Plain().ColumnType(SQL_BIT, 0) + ", bl " + Plain().ColumnType(SQL_LONGVARBINARY, 0) + ")";
  // The table is there from the previous run, or from an attempt whose CREATE went through before
  // the refusal was reported, so the drop comes first every time.
  return Command("ODBC_SQLExecDirect DROP TABLE", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA},
                 [&] { return ExecDirect(select_, "DROP TABLE IF EXISTS zs"); }) &&
         Command("ODBC_SQLExecDirect CREATE TABLE", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO},
                 [&] { return ExecDirect(select_, create); });
}

bool StarvedScenario::Insert() {
  const std::initializer_list<int32_t> ok = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO};
  // Emptying the table lets the step be repeated: rows from a broken-off attempt would otherwise
  // clash with the primary key. SQL_NO_DATA is what ODBC 3 answers when a DELETE touches no row,
  // as right after MakeTable.
  if (!Command("ODBC_SQLExecDirect DELETE", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA},
               [&] { return ExecDirect(insert_, "DELETE FROM zs"); }) ||
      !Command("ODBC_SQLPrepare INSERT", ok,
               [&] { return Prepare(insert_, "INSERT INTO zs (id, r, t, d, b) VALUES (?, ?, ?, ?, ?)"); }))
    return false;
  // Each with the SQL type and size of its column: a server's driver takes no other conversions.
  const struct {
    const char* name;
    int32_t sqlType, size;
  } parameters[] = {{"p id", SQL_INTEGER, 10},    {"p r", SQL_DOUBLE, 15}, {"p t", SQL_LONGVARCHAR, 16000},
                    {"p d", SQL_TYPE_DATE, 10}, {"p b", SQL_BIT, 1}};
  // Raised before use, as ODBC numbers parameters from 1. The lambda may take it by reference
  // because Command runs it before the loop moves on.
  int32_t number = 0;
  for (const auto& parameter : parameters) {
    ++number;
    if (!Command("ODBC_SQLBindParameter", ok, [&] {
          return BindParam(insert_, number, 0, parameter.sqlType, Ptr(parameter.name), nullptr, parameter.size);
        }))
      return false;
  }
  if (!Command("ODBC_SQLSetStmtAttr SQL_ATTR_PARAMSET_SIZE", ok,
               [&] { return SetAttr(insert_, SQL_ATTR_PARAMSET_SIZE, 3); }) ||
      !Command("ODBC_SQLExecute INSERT", ok, [&] { return Execute(insert_); }))
    return false;
  // Read over the test's own connection rather than the plug-in, so a success reported for rows
  // that are missing or garbled is caught. The other columns are compared in FetchAll.
  EXPECT_EQ(Plain().Query("SELECT id, t FROM zs ORDER BY id"),
            (PlainOdbc::Rows{{"1", "un"}, {"2", "deux"}, {"3", "trois"}}))
      << "the insert reported success";
  return true;
}

bool StarvedScenario::StoreBlob() {
  const std::initializer_list<int32_t> ok = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO};
  // Uses update_ because insert_ still has a parameter set size of 3, while this is a single value
  // for row 2. Repeating the UPDATE does no harm.
  return Command("ODBC_SQLBindParameter BLOB", ok, [&] {
           return BindParam(update_, 1, 0, SQL_LONGVARBINARY, Ptr("blob"), nullptr, static_cast<int32_t>(kBlob.size()));
         }) &&
         Command("ODBC_SQLExecDirect UPDATE", ok,
                 [&] { return ExecDirect(update_, "UPDATE zs SET bl = ? WHERE id = 2"); });
}

bool StarvedScenario::FetchAll() {
  const std::initializer_list<int32_t> ok = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO};
  auto& handles = Host().Handles();
  // Fresh targets on every attempt: the whole arrays are compared at the end, so rows left by a
  // broken-off attempt would spoil the result.
  SetVar("f id", host::NewArray(handles, kindArrayLongint, 2));
  SetVar("f r", host::NewArray(handles, kindArrayReal, 2));
  SetVar("f t", host::NewArray(handles, kindArrayText, 2));
  SetVar("f d", host::NewArray(handles, kindArrayDate, 2));
  SetVar("f b", host::NewArray(handles, kindArrayBoolean, 2));
  SetVar("f status", host::NewArray(handles, kindArrayLongint, 0));
  SetVar("f fetched", host::LongintValue(-1));
  // On a second attempt the earlier SELECT may still have its cursor open, and executing over an
  // open cursor is an error. With no cursor open the call does nothing.
  if (!Command("ODBC_SQLFreeStmt SQL_CLOSE", ok, [&] { return FreeStmt(select_, SQL_CLOSE); })) return false;
  int32_t column = 0;
  for (const char* name : {"f id", "f r", "f t", "f d", "f b"}) {
    ++column;
    if (!Command("ODBC_SQLBindCol", ok, [&] { return BindCol(select_, column, Ptr(name)); })) return false;
  }
  // The driver writes the block's statuses and count into buffers the statement holds; the
  // status buffer grows with the row array size.
  if (!Command("ODBC_SQLSetStmtAttr SQL_ATTR_ROW_STATUS_PTR", ok,
               [&] { return SetAttrTarget(select_, SQL_ATTR_ROW_STATUS_PTR, "f status"); }) ||
      !Command("ODBC_SQLSetStmtAttr SQL_ATTR_ROWS_FETCHED_PTR", ok,
               [&] { return SetAttrTarget(select_, SQL_ATTR_ROWS_FETCHED_PTR, "f fetched"); }) ||
      !Command("ODBC_SQLSetStmtAttr SQL_ATTR_ROW_ARRAY_SIZE", ok,
               [&] { return SetAttr(select_, SQL_ATTR_ROW_ARRAY_SIZE, 2); }) ||
      !Command("ODBC_SQLExecDirect SELECT", ok,
               [&] { return ExecDirect(select_, "SELECT id, r, t, d, b FROM zs ORDER BY id"); }))
    return false;
  for (int fetches = 0;; ++fetches) {
    // Command answers true both for rows and for the end of the result, so the lambda keeps the
    // code for the loop to tell them apart.
    int32_t result = 0;
    if (!Command("ODBC_SQLFetch", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA},
                 [&] { return result = Fetch(select_); }))
      return false;
    if (result == SQL_NO_DATA) break;
    // Rows 1 and 2, then row 3, then SQL_NO_DATA: a normal pass leaves the loop with fetches at 2.
    // The limit only stops a driver that never reports the end.
    if (fetches == 3) {
      ADD_FAILURE() << "three rows in blocks of two never came to an end";
      return false;
    }
  }
  const std::string fetched = Fetched();
  // Fetched puts in its bars even for empty arrays, so an empty string can only mean that no run
  // has been recorded yet.
  if (fetchedInFirstRun_.empty()) {
    // The counting run: what the database holds, in the blocks' order.
    fetchedInFirstRun_ = fetched;
    // The reference is itself held against the inserted values; otherwise a wrong first fetch
    // would become the measure for all later runs.
    EXPECT_NE(fetched.find("1;2;3;"), std::string::npos) << fetched;
    EXPECT_NE(fetched.find("un;deux;trois;"), std::string::npos) << fetched;
    EXPECT_NE(fetched.find("29/2/2024;1/1/2000;31/12/1999;"), std::string::npos) << fetched;
    EXPECT_NE(fetched.find("t;f;t;"), std::string::npos) << fetched;
    // The first block's two rows, each fetched.
    EXPECT_NE(fetched.find("|" + std::to_string(SQL_ROW_SUCCESS) + ";" + std::to_string(SQL_ROW_SUCCESS) + ";"),
              std::string::npos)
        << fetched;
  } else {
    EXPECT_EQ(fetched, fetchedInFirstRun_) << "the fetch reported success";
  }
  return true;
}

bool StarvedScenario::GetDataOfTextAndBlob() {
  const std::initializer_list<int32_t> ok = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO};
  int32_t length = 0;
  // The BLOB parameter of StoreBlob is still bound to update_, and the SELECT has no marker for
  // it. Closing first also clears the cursor of an attempt that was broken off.
  if (!Command("ODBC_SQLFreeStmt SQL_CLOSE", ok, [&] { return FreeStmt(update_, SQL_CLOSE); }) ||
      !Command("ODBC_SQLFreeStmt SQL_RESET_PARAMS", ok, [&] { return FreeStmt(update_, SQL_RESET_PARAMS); }) ||
      !Command("ODBC_SQLExecDirect SELECT", ok,
               [&] { return ExecDirect(update_, "SELECT t, bl FROM zs WHERE id = 2"); }) ||
      !Command("ODBC_SQLFetch", ok, [&] { return Fetch(update_); }) ||
      !Command("ODBC_SQLGetData text", ok, [&] { return GetData(update_, 1, Ptr("g text"), &length); }))
    return false;
  EXPECT_EQ(TextVar("g text"), "deux") << "ODBC_SQLGetData of a text reported success";
  // Column 2 after column 1: ODBC promises SQLGetData only in ascending column order unless the
  // driver says otherwise.
  if (!Command("ODBC_SQLGetData BLOB", ok, [&] { return GetData(update_, 2, Ptr("g blob"), &length); }))
    return false;
  // The variable started out as question marks of the same length, so one that was never written
  // cannot pass.
  EXPECT_EQ(host::BlobOf(Host().Handles(), Var("g blob")), kBlob) << "ODBC_SQLGetData of a BLOB reported success";
  return true;
}

bool StarvedScenario::Catalog() {
  const std::initializer_list<int32_t> ok = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO};
  int32_t length = 0;
  // FetchAll left select_ with five bound columns and blocks of two rows. GetData below needs an
  // unbound column and, with many drivers, a block of one row.
  if (!Command("ODBC_SQLFreeStmt SQL_CLOSE", ok, [&] { return FreeStmt(select_, SQL_CLOSE); }) ||
      !Command("ODBC_SQLFreeStmt SQL_UNBIND", ok, [&] { return FreeStmt(select_, SQL_UNBIND); }) ||
      !Command("ODBC_SQLSetStmtAttr SQL_ATTR_ROW_ARRAY_SIZE", ok,
               [&] { return SetAttr(select_, SQL_ATTR_ROW_ARRAY_SIZE, 1); }) ||
      !Command("ODBC_SQLColumns", ok,
               [&] {
                 auto call = Call();
                 call->AddLong(select_);
                 call->AddString("");
                 call->AddString("");
                 call->AddString("zs");
                 call->AddString("");
                 return call->Run(host::kODBC_SQLColumns);
               }) ||
      !Command("ODBC_SQLFetch", ok, [&] { return Fetch(select_); }) ||
      !Command("ODBC_SQLGetData COLUMN_NAME", ok, [&] { return GetData(select_, 4, Ptr("g name"), &length); }))
    return false;
  // SQLColumns orders a table's columns by their position, so the first row fetched describes id.
  EXPECT_EQ(TextVar("g name"), "id") << "the catalog's first column";
  return true;
}

bool StarvedScenario::Diagnostics() {
  // SQL_ERROR is the wanted answer here: the statement names a table that does not exist, to leave
  // a diagnostic record for the next command to read.
  if (!Command("ODBC_SQLFreeStmt SQL_CLOSE", {SQL_SUCCESS}, [&] { return FreeStmt(update_, SQL_CLOSE); }) ||
      !Command("ODBC_SQLExecDirect failing", {SQL_ERROR},
               [&] { return ExecDirect(update_, "SELECT nope FROM zs_missing"); }))
    return false;
  std::string state, message;
  if (!Command("ODBC_SQLGetDiagRec", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO}, [&] {
        auto call = Call();
        call->AddLong(SQL_HANDLE_STMT);
        call->AddLong(update_);
        call->AddLong(1);
        call->AddString("");
        call->AddLong(0);
        call->AddText("");
        const int32_t result = call->Run(host::kODBC_SQLGetDiagRec);
        state = call->String(4);
        message = call->Text(6);
        return result;
      }))
    return false;
  // An SQLSTATE is always five characters long.
  EXPECT_EQ(state.size(), 5u) << "ODBC_SQLGetDiagRec reported success with the state \"" << state << "\"";
  EXPECT_FALSE(message.empty()) << "ODBC_SQLGetDiagRec reported success without a message";
  return true;
}

// An id is cleared as soon as its drop succeeds, so a second attempt goes on with the statements
// that are left and then disconnects.
bool StarvedScenario::Free() {
  for (int32_t* statement : {&insert_, &update_, &select_}) {
    if (*statement == 0) continue;
    if (!Command("ODBC_SQLFreeStmt SQL_DROP", {SQL_SUCCESS}, [&] { return FreeStmt(*statement, SQL_DROP); }))
      return false;
    *statement = 0;
  }
  if (!Command("ODBC_SQLDisconnect", {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO}, [&] { return Disconnect(conn_); }))
    return false;
  conn_ = 0;
  connected_ = false;
  return true;
}

void StarvedScenario::Run(Refusal& refusal, uint64_t armed) {
  conn_ = insert_ = update_ = select_ = 0;
  refusedIn_.clear();
  connected_ = false;
  // The variables are put in the same state before the first count of live blocks and before the
  // last, so a difference comes from the session and not from what the variables hold.
  ResetVariables();
  const std::size_t live = Host().Handles().LiveCount();
  const std::size_t stale = Host().Handles().StaleUses();
  armed_ = armed;
  refusal.Arm(armed);
  Unit("connecting", [&] { return Open(); });
  Unit("making the table", [&] { return MakeTable(); });
  Unit("the array insert", [&] { return Insert(); });
  Unit("storing the BLOB", [&] { return StoreBlob(); });
  Unit("the block fetch", [&] { return FetchAll(); });
  Unit("GetData", [&] { return GetDataOfTextAndBlob(); });
  Unit("the catalog call", [&] { return Catalog(); });
  Unit("the diagnostics", [&] { return Diagnostics(); });
  Unit("freeing", [&] { return Free(); });
  refusal.Arm(0);
  // Has to come before armed_ is cleared, since Fired is false for 0.
  if (armed != 0) {
    EXPECT_TRUE(Fired()) << "the run never made the request that the counting run made";
  }
  armed_ = 0;
  ResetVariables();
  EXPECT_EQ(Host().Handles().LiveCount(), live) << "host blocks left behind";
  EXPECT_EQ(Host().Handles().StaleUses(), stale) << "requests on handles already released";
}

void StarvedScenario::Sweep(Refusal& refusal) {
  refusal_ = &refusal;
  // Disarmed however the sweep ends (a fatal failure returns early).
  struct Disarm {
    Refusal& refusal;
    ~Disarm() { refusal.Arm(0); }
  } disarm{refusal};
  // The count covers more than this sweep, so only the difference matters: from 40 to 340 means
  // 300 requests in one session.
  const uint64_t start = refusal.Count();
  Run(refusal, 0);
  const uint64_t requests = refusal.Count() - start;
  ASSERT_FALSE(HasFailure()) << "the session fails with nothing refused";
  ASSERT_GT(requests, 0u);
  std::cout << requests << " " << refusal.What() << " in one session\n";
  for (uint64_t n = 1; n <= requests; ++n) {
    SCOPED_TRACE(std::string(refusal.What()) + ": number " + std::to_string(n) + " of " +
                 std::to_string(requests) + " refused");
    // Every run moves the count on, so the target is worked out anew each time: with the count at
    // 500, n = 7 arms request 507.
    Run(refusal, refusal.Count() + n);
    if (HasFailure()) break;  // one fault at a time: what follows it would only repeat it
  }
  std::cout << reported_ << " refusals reported; absorbed by commands that succeeded: "
            << (absorbed_.empty() ? "none" : absorbed_) << "\n";
}
