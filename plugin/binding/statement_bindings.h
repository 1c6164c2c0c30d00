// A statement's three binding lists: result columns, parameters and attribute targets. Each list
// is keyed by the binding's number, in the order the bindings were added, and owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "binding/attribute_target.h"
#include "binding/bind_param.h"
#include "binding/bind_var.h"
#include "binding/data_exchange.h"
#include "hostapi/records.h"

class StatementBindings {
 public:
  StatementBindings() = default;
  // Releases columns, then parameters, then attribute targets. Whoever deletes the lists while
  // the driver still holds the statement must have freed or reset it first.
  ~StatementBindings();
  StatementBindings(const StatementBindings&) = delete;
  StatementBindings& operator=(const StatementBindings&) = delete;

  // Appends a binding or target a factory has just built and hands back the one of the same
  // number it replaces. The driver may still hold that one's buffers. The command deletes it only
  // once the driver has accepted the new buffers or let go of the old. On a refusal the old one
  // goes back the same way.
  std::unique_ptr<BindVar> AddBindVar(std::unique_ptr<BindVar> binding);
  std::unique_ptr<BindParam> AddParam(std::unique_ptr<BindParam> binding);
  std::unique_ptr<AttributeTarget> AddStmtBind(std::unique_ptr<AttributeTarget> target);
  // Take one binding out of its list and hand it back (null when there is none).
  std::unique_ptr<BindVar> Unbind(int32_t column);
  std::unique_ptr<AttributeTarget> RemoveStmtBind(int32_t attribute);
  std::unique_ptr<BindParam> RemoveParam(int32_t number);
  // Deletes the column bindings: all of them, or all but the bookmark column's (column 0).
  void DropBindVar(bool all);
  void DropParam();
  void DropStmtBind();
  // Finds the column, then the parameter binding whose data buffer is `token` and makes `pointer`
  // designate its variable or field. False, pointer untouched, when none has that buffer.
  bool LookupVarPointer(void* token, PointerBlock*& pointer) const;
  AttributeTarget* FindStmtBind(int32_t attribute) const;
  bool HoldsTargets() const { return !stmtBinds.empty(); }
  // Fewest rows that any column (parameter) binding holds; INT32_MAX when none is bound. The
  // driver must never fill (read) more rows than that.
  int32_t ColumnRowsBound() const;
  int32_t ParamRowsBound() const;

  // Refresh cycles: each walks one list from the front and stops at the first binding whose
  // transfer fails, returning that transfer's status (0 when all were refreshed).
  int16_t UpdateBindVar();        // columns, buffer to host
  int16_t UpdateBindVarBuffer();  // columns, host to buffer, lengths afresh without indicators
  // For the bulk operations that read the program's bookmarks: the bookmark column (0) alone,
  // host to buffer, and every other column, buffer to host.
  int16_t UpdateBookmarkBuffer();
  int16_t UpdateBindVarButBookmarks();
  int16_t UpdateParamIn();        // input and input-output parameters, host to buffer
  int16_t UpdateParamOut();       // output and input-output parameters, buffer to host
  int16_t UpdateStmtBindVar();    // attribute targets, buffer to host

  // The data-at-execution exchange the driver answered SQL_NEED_DATA for last. Starting one takes
  // the announced totals of the parameters (or, for a positioned or bulk operation, the columns
  // from row `firstRow` on) as the driver read them. False when there was no memory for them.
  DataExchange& Exchange() { return exchange; }
  bool StartDataExchange(bool columns, int64_t firstRow);

 private:
  std::vector<std::unique_ptr<BindVar>> bindVars;
  std::vector<std::unique_ptr<BindParam>> params;
  std::vector<std::unique_ptr<AttributeTarget>> stmtBinds;
  DataExchange exchange;
};
