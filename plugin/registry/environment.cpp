/*
 * Registers ODBC handles under integer IDs and takes connections down in an order the driver
 * accepts. Two owning lists hold the records, and a statement belongs to a connection only through
 * the connection ID it stores, so each removal of a connection also sweeps the statement list. The
 * Drop methods touch records alone, while the closing path, BeginClose and then FinishClose, also
 * frees the ODBC handles. Lookups are linear searches that return raw pointers or handles.
 */
#include "registry/environment.h"

#include <new>

#include "hostapi/convert.h"
#include "hostapi/hostcall.h"
#include "hostapi/odbc.h"

namespace {

// Whether the connection's last call failed because a transaction is in progress.
bool InvalidTransactionState(SQLHDBC handle) {
  // Five characters of SQLSTATE and a terminator. Class 25, such as 25000, is the invalid
  // transaction state; records are read from 1 until the driver has no more.
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1;
       SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, handle, record, state, &native, nullptr, 0, &length));
       ++record)
    if (state[0] == '2' && state[1] == '5') return true;
  return false;
}

}  // namespace

Environment& Environment::GetEnvironment() {
  static Environment environment;
  return environment;
}

Environment::~Environment() {
  while (!connections.empty()) {
    // The ID is copied out first because pop_front deletes the record it comes from.
    const int32_t id = connections.front()->GetConnexionID();
    connections.pop_front();
    DropStmtOnConn(id);
  }
  // Takes the statements whose connection ID matched no registered connection.
  statements.clear();
}

int Environment::InitEnvironment() {
  PA_UseCStrings();
  PA_UseAnsiCharacters();
  const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &envHandle);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    envHandle = SQL_NULL_HENV;
    PA_Alert("Unable to allocate the environment: check your driver manager");
    return 1;
  }
  // The driver manager wants the ODBC version declared before a connection handle is allocated on
  // this environment; without it that allocation fails with a sequence error.
  SQLSetEnvAttr(envHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return 0;
}

int32_t Environment::AddConnectionHandle(SQLHDBC handle) {
  std::unique_ptr<Connexion> record(new (std::nothrow) Connexion(handle));
  if (!record) return 0;
  // Read before the move below, which leaves `record` null.
  const int32_t id = record->GetConnexionID();
  // A record that no ID reaches (the counter wrapped) would hold a handle nothing can release.
  if (id == 0) return 0;
  try {
    connections.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    // The record is deleted here, but its destructor leaves the handle alone, so the caller can
    // still free it.
    return 0;
  }
  return id;
}

// ID 0 is refused explicitly because GetConnexionID answers 0 for a record whose counter wrapped,
// and such a record must not match.
SQLHDBC Environment::GetConnexionHandleByID(int32_t connectionID) const {
  for (const auto& record : connections)
    if (record->GetConnexionID() == connectionID && connectionID != 0) return record->Handle();
  return SQL_NULL_HDBC;
}

void Environment::DropConnection(int32_t connectionID) {
  for (auto it = connections.begin(); it != connections.end();) {
    if ((*it)->GetConnexionID() == connectionID) {
      it = connections.erase(it);
      DropStmtOnConn(connectionID);
    } else {
      ++it;
    }
  }
}

// Deletes the records and their bindings without freeing any statement handle, so a caller whose
// statements are still live in the driver must free them first, as FreeStatementsOn does.
void Environment::DropStmtOnConn(int32_t connectionID) {
  for (auto it = statements.begin(); it != statements.end();) {
    if ((*it)->ConnectionID() == connectionID)
      it = statements.erase(it);
    else
      ++it;
  }
}

// The pointer is good only until the record is dropped; both closing steps copy what they need
// from it beforehand.
Connexion* Environment::FindConnection(int32_t connectionID) const {
  for (const auto& record : connections)
    if (record->GetConnexionID() == connectionID && connectionID != 0) return record.get();
  return nullptr;
}

void Environment::FreeStatementsOn(int32_t connectionID) {
  // Handles first, records after: the driver may hold the addresses of the bindings' buffers
  // until its statement is freed.
  for (const auto& record : statements)
    if (record->ConnectionID() == connectionID) SQLFreeHandle(SQL_HANDLE_STMT, record->Handle());
  DropStmtOnConn(connectionID);
}

SQLRETURN Environment::CloseConnection(int32_t connectionID) {
  const SQLRETURN rc = BeginClose(connectionID);
  FinishClose(connectionID);
  return rc;
}

SQLRETURN Environment::BeginClose(int32_t connectionID) {
  Connexion* connection = FindConnection(connectionID);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  // Kept in a local because DropConnection deletes the record before the handle is freed.
  const SQLHDBC handle = connection->Handle();
  FreeStatementsOn(connectionID);
  const SQLRETURN rc = SQLDisconnect(handle);
  // Any answer but SQL_ERROR counts as disconnected, SQL_SUCCESS_WITH_INFO included.
  if (rc != SQL_ERROR) {
    DropConnection(connectionID);
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
    return rc;
  }
  // Asked now: whatever the program does on the connection before FinishClose clears the records.
  if (InvalidTransactionState(handle)) connection->SetRollBackOnClose();
  return rc;
}

void Environment::FinishClose(int32_t connectionID) {
  Connexion* connection = FindConnection(connectionID);
  if (connection == nullptr) return;
  const SQLHDBC handle = connection->Handle();
  // Like the handle, the flag must be read before DropConnection destroys the record.
  const bool rollBack = connection->RollBackOnClose();
  FreeStatementsOn(connectionID);
  DropConnection(connectionID);
  // The rollback has to precede the disconnect, which the driver refuses while the transaction is
  // open.
  if (rollBack) SQLEndTran(SQL_HANDLE_DBC, handle, SQL_ROLLBACK);
  SQLDisconnect(handle);
  // Refused only while still connected, when nothing more can be done.
  SQLFreeHandle(SQL_HANDLE_DBC, handle);
}

// The handle must be live, since the Statement constructor asks the driver for its descriptor. The
// connection ID is stored without checking that it is registered. On 0 nothing is kept and the
// handle is still the caller's.
int32_t Environment::AddStmtHandle(SQLHSTMT handle, int32_t connectionID) {
  std::unique_ptr<Statement> record(new (std::nothrow) Statement(handle, connectionID));
  if (!record) return 0;
  const int32_t id = record->StatementID();
  try {
    statements.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return id;
}

void Environment::DropStatement(int32_t statementID) {
  statements.remove_if([statementID](const auto& record) {
    return record->StatementID() == statementID && statementID != 0;
  });
}

// The list owns each record through a pointer, so the address returned stays valid while other
// statements come and go, until this one is dropped.
Statement* Environment::GetStmtByID(int32_t statementID) const {
  for (const auto& record : statements)
    if (record->StatementID() == statementID) return record.get();
  return nullptr;
}
