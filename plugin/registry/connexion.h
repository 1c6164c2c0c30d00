// One registered ODBC connection, known to the host by its connection ID.
#pragma once

#include <cstdint>

#include "hostapi/odbc.h"

class Connexion {
 public:
  explicit Connexion(SQLHDBC handle);
  // The destructor releases nothing: the connection handle is not the record's.
  ~Connexion() = default;
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  // connID, or 0 once the counter has wrapped below 10000.
  int32_t GetConnexionID() const;
  SQLHDBC Handle() const { return connHandle; }
  // Set when the driver refused to disconnect for an open transaction: closing the connection
  // then rolls it back first.
  bool RollBackOnClose() const { return rollBackOnClose; }
  void SetRollBackOnClose() { rollBackOnClose = true; }

  // The last ID handed out; IDs start at 10001 and are never reused while the plug-in is loaded.
  static int32_t currentConnID;

 private:
  int32_t connID;
  SQLHDBC connHandle;
  bool rollBackOnClose = false;
};
