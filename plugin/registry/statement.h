// One registered ODBC statement, known to the host by its statement ID.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "binding/bind_param.h"
#include "binding/bind_var.h"
#include "binding/kept_bindings.h"
#include "hostapi/records.h"

#include "hostapi/odbc.h"

class Statement {
 public:
  Statement(SQLHSTMT handle, int32_t connectionID);
  // Makes no ODBC call: the statement handle is not freed here. Releases every binding (columns,
  // then parameters, then attribute targets): whoever deletes the record while the driver still
  // holds the statement must have freed or reset it first.
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int32_t StatementID() const { return stmtID; }
  int32_t ConnectionID() const { return connID; }
  SQLHSTMT Handle() const { return stmtHandle; }

  // The statement's implementation parameter descriptor, asked of the driver when the record is
  // made, so that no descriptor command makes a call on the statement; null when the driver gives
  // none.
  SQLHDESC GetDescHandle() const { return descHandle; }

  // The statement's bindings. Each list is keyed by the binding's number (column, parameter or
  // attribute), in the order they were added; the statement owns them all.
  //
  // Adding takes a binding a factory has just built and appends it, replacing the binding of the
  // same number, which is handed back: the driver may still hold that one's buffers, so the
  // command deletes it only once the driver has accepted the new buffers or let go of the old
  // (if the driver refuses the new binding, the command puts the old one back the same way).
  std::unique_ptr<BindVar> AddBindVar(std::unique_ptr<BindVar> binding);
  std::unique_ptr<BindParam> AddParam(std::unique_ptr<BindParam> binding);
  std::unique_ptr<BindVar> AddStmtBind(std::unique_ptr<BindVar> binding);
  // Takes the column's binding out of the list and hands it back (null when there is none).
  std::unique_ptr<BindVar> Unbind(int32_t column);
  // Takes the attribute's target binding out of the list (null when there is none).
  std::unique_ptr<BindVar> RemoveStmtBind(int32_t attribute);
  // Takes the parameter's binding out of the list (null when there is none).
  std::unique_ptr<BindParam> RemoveParam(int32_t number);
  // Deletes the column bindings: all of them, or all but the bookmark column's (column 0).
  void DropBindVar(bool all);
  void DropParam();
  void DropStmtBind();
  // Finds the column, then the parameter binding whose data buffer is `token` and makes `pointer`
  // designate its variable or field; false (pointer untouched) when none has that buffer.
  bool LookupVarPointer(void* token, PointerBlock*& pointer) const;
  BindVar* FindStmtBind(int32_t attribute) const;
  // Fewest rows that any column (parameter) binding holds; INT32_MAX when none is bound. The
  // driver must never be let fill (read) more rows than that.
  int32_t ColumnRowsBound() const;
  int32_t ParamRowsBound() const;

  // Refresh cycles: each walks one list from the front and stops at the first binding whose
  // transfer fails, returning that transfer's status (0 when all were refreshed).
  int16_t UpdateBindVar();        // columns, buffer to host
  int16_t UpdateBindVarBuffer();  // columns, host to buffer, lengths afresh without indicators
  // The bookmark column (0) alone, host to buffer, and every other column, buffer to host: for the
  // bulk operations that read the program's bookmarks.
  int16_t UpdateBookmarkBuffer();
  int16_t UpdateBindVarButBookmarks();
  int16_t UpdateParamIn();        // input and input-output parameters, host to buffer
  int16_t UpdateParamOut();       // output and input-output parameters, buffer to host
  int16_t UpdateStmtBindVar();    // attribute targets, buffer to host

  // The bindings ODBC_SQLGetData fills, one per variable kind.
  KeptBindings& GetDataBindings() { return getDataBindings; }

  // The last ID handed out; IDs start at 15001 and are never reused while the plug-in is loaded.
  static int32_t currentstatementID;

 private:
  std::vector<std::unique_ptr<BindVar>> bindVars;
  std::vector<std::unique_ptr<BindParam>> params;
  std::vector<std::unique_ptr<BindVar>> stmtBinds;
  KeptBindings getDataBindings;
  SQLHDESC descHandle = SQL_NULL_HDESC;
  int32_t connID;
  int32_t stmtID;
  SQLHSTMT stmtHandle;
};
