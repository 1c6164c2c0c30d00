#include "registry/environment.h"

#include <new>

#include "hostapi/convert.h"
#include "hostapi/hostcall.h"
#include "hostapi/odbc.h"

Environment& Environment::GetEnvironment() {
  static Environment environment;
  return environment;
}

Environment::~Environment() {
  while (!connections.empty()) {
    const int32_t id = connections.front()->GetConnexionID();
    connections.pop_front();
    DropStmtOnConn(id);
  }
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
  SQLSetEnvAttr(envHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return 0;
}

int32_t Environment::AddConnectionHandle(SQLHDBC handle) {
  std::unique_ptr<Connexion> record(new (std::nothrow) Connexion(handle));
  if (!record) return 0;
  const int32_t id = record->GetConnexionID();
  connections.push_back(std::move(record));
  return id;
}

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

void Environment::DropStmtOnConn(int32_t connectionID) {
  for (auto it = statements.begin(); it != statements.end();) {
    if ((*it)->ConnectionID() == connectionID)
      it = statements.erase(it);
    else
      ++it;
  }
}

int32_t Environment::AddStmtHandle(SQLHSTMT handle, int32_t connectionID) {
  std::unique_ptr<Statement> record(new (std::nothrow) Statement(handle, connectionID));
  if (!record) return 0;
  const int32_t id = record->StatementID();
  statements.push_back(std::move(record));
  return id;
}

void Environment::DropStatement(int32_t statementID) {
  statements.remove_if([statementID](const auto& record) {
    return record->StatementID() == statementID && statementID != 0;
  });
}

Statement* Environment::GetStmtByID(int32_t statementID) const {
  for (const auto& record : statements)
    if (record->StatementID() == statementID) return record.get();
  return nullptr;
}
