// The plug-in's one ODBC environment, and the registry that maps the host's connection and
// statement IDs to ODBC handles.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "hostapi/odbc.h"
#include "registry/connexion.h"
#include "registry/statement.h"

class Environment {
 public:
  // The singleton, made on first use and destroyed when the plug-in is unloaded.
  static Environment& GetEnvironment();

  // Public so that tests can build a registry of their own; the plug-in uses the singleton only.
  Environment() = default;
  // Deletes every record; makes no ODBC call (no handle, nor envHandle, is released).
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // 0 on success; 1 (after an alert) when the driver manager gives no environment.
  int InitEnvironment();
  SQLHENV EnvHandle() const { return envHandle; }

  // The new record's ID, or 0 when none could be made: then nothing is kept and the handle is
  // still the caller's.
  int32_t AddConnectionHandle(SQLHDBC handle);
  // Null for 0 or an unknown ID.
  SQLHDBC GetConnexionHandleByID(int32_t connectionID) const;
  // Drops the connection's record and every statement record on it; releases no handle.
  void DropConnection(int32_t connectionID);
  void DropStmtOnConn(int32_t connectionID);
  // Ends a registered connection for good: its statements, its record, the connection and its
  // handle. A disconnect refused for an open transaction is followed by a rollback and a second
  // try, so no connection, transaction or lock outlives the ID. Returns the first disconnect's
  // answer: a refusal tells the program its open work was rolled back.
  SQLRETURN CloseConnection(int32_t connectionID);
  // CloseConnection in two steps, so the program can read why a disconnect was refused before
  // the handle goes. BeginClose frees the statements and disconnects. On success it also drops
  // the record and frees the handle; a refusal leaves both, with the driver's diagnostics.
  // FinishClose ends what is left: statements allocated since, the transaction, the connection,
  // its handle and record. It does nothing once the ID names no connection.
  SQLRETURN BeginClose(int32_t connectionID);
  void FinishClose(int32_t connectionID);

  int32_t AddStmtHandle(SQLHSTMT handle, int32_t connectionID);
  Statement* GetStmtByID(int32_t statementID) const;
  // Deletes one statement record with its bindings, for a handle the driver manager has freed:
  // it must never reach the driver manager again. The ID is not reused.
  void DropStatement(int32_t statementID);

 private:
  Connexion* FindConnection(int32_t connectionID) const;
  // Frees the statement handles on a connection and drops their records.
  void FreeStatementsOn(int32_t connectionID);

  SQLHENV envHandle = SQL_NULL_HENV;
  // Registration order; the lists own their records.
  std::list<std::unique_ptr<Connexion>> connections;
  std::list<std::unique_ptr<Statement>> statements;
};
