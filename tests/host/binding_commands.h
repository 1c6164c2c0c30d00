// Binding, fetching and data-at-execution commands as one-line calls, in an interpreted or a
// compiled database (the test's parameter).
#pragma once

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "pointers.h"
#include "statement_fixture.h"
#include "table_store.h"
#include "values.h"
#include "variable_store.h"

class BindingCommands : public StatementTest {
 protected:
  void TearDown() override {
    tables_.clear();
    StatementTest::TearDown();
  }

  // A pointer entry for a variable name, or nil for "".
  void* Ptr(const std::string& name) { return name.empty() ? NilPointer() : PointerTo(name); }
  void* PointerToTable(int16_t table) { return Entry(host::TablePointer(table)); }
  // A pointer entry for any pointer record (an interprocess variable, an array element).
  void* Entry(const PointerBlock& pointer) {
    tables_.push_back(std::make_unique<host::PointerParameter>(Host(), &pointer));
    return tables_.back()->Entry();
  }

  int32_t BindCol(int32_t stmt, int32_t column, void* value, void* indicator = nullptr) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    call->AddRaw(value);
    call->AddRaw(indicator != nullptr ? indicator : NilPointer());
    return call->Run(host::kODBC_SQLBindCol);
  }
  int32_t BindParam(int32_t stmt, int32_t number, int32_t type, int32_t sqlType, void* value,
                    void* indicator = nullptr, int32_t size = 0, int32_t digits = 0) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(number);
    call->AddLong(type);
    call->AddLong(sqlType);
    call->AddLong(size);
    call->AddLong(digits);
    call->AddRaw(value);
    call->AddRaw(indicator != nullptr ? indicator : NilPointer());
    return call->Run(host::kODBC_SQLBindParameter);
  }
  // A command whose parameters are all longints.
  int32_t RunLongs(int32_t selector, std::initializer_list<int32_t> values) {
    auto call = Call();
    for (int32_t value : values) call->AddLong(value);
    return call->Run(selector);
  }
  int32_t Fetch(int32_t stmt) { return OnStatement(host::kODBC_SQLFetch, stmt); }
  int32_t FetchScroll(int32_t stmt, int32_t orientation, int32_t offset = 0) {
    return RunLongs(host::kODBC_SQLFetchScroll, {stmt, orientation, offset});
  }
  int32_t SetPos(int32_t stmt, int32_t row, int32_t operation, int32_t lock = SQL_LOCK_NO_CHANGE) {
    return RunLongs(host::kODBC_SQLSetPos, {stmt, row, operation, lock});
  }
  int32_t Bulk(int32_t stmt, int32_t operation) {
    return RunLongs(host::kODBC_SQLBulkOperations, {stmt, operation});
  }
  // Parameter 4 goes in as -77, and comes back in `length`.
  int32_t GetData(int32_t stmt, int32_t column, void* value, int32_t* length) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(column);
    call->AddRaw(value);
    call->AddLong(-77);
    const int32_t result = call->Run(host::kODBC_SQLGetData);
    *length = call->Long(4);
    return result;
  }
  // A statement attribute set by value through a longint variable.
  int32_t SetAttr(int32_t stmt, int32_t attribute, int32_t value) {
    SetVar("attr value", host::LongintValue(value));
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(attribute);
    call->AddRaw(PointerTo("attr value"));
    return call->Run(host::kODBC_SQLSetStmtAttr);
  }
  // A statement attribute whose target is a host variable or array.
  int32_t SetAttrTarget(int32_t stmt, int32_t attribute, const std::string& name) {
    auto call = Call();
    call->AddLong(stmt);
    call->AddLong(attribute);
    call->AddRaw(PointerTo(name));
    return call->Run(host::kODBC_SQLSetStmtAttr);
  }

  // The pointer record a pointer entry holds now, in either mode.
  PointerBlock PointerOf(void* entry) {
    PointerBlock pointer{};
    if (!Host().Variables().Compiled()) {
      std::memcpy(&pointer, entry, sizeof pointer);
    } else {
      PA_Variable record;
      std::memcpy(&record, entry, sizeof record);
      std::memcpy(&pointer, *record.u.pointer, sizeof pointer);
    }
    return pointer;
  }

  int32_t Long(const std::string& name) { return host::LongintOf(Var(name)); }
  std::string TextVar(const std::string& name) { return host::TextOf(Host().Handles(), Var(name)); }
  int32_t LongAt(const std::string& name, int32_t index) {
    return host::ElementOf<int32_t>(Var(name), index);
  }
  int32_t Count(const std::string& name) { return Var(name).u.array.count; }

  // A table `t (id INTEGER, v <type>)` holding ids 1..n and values from `value(id)` as SQL text.
  template <typename Value>
  void Table(int32_t rows, const std::string& type, Value value) {
    Plain().Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v " + type + ")");
    for (int32_t id = 1; id <= rows; ++id)
      Plain().Exec("INSERT INTO t VALUES (" + std::to_string(id) + ", " + value(id) + ")");
  }

 private:
  std::vector<std::unique_ptr<host::PointerParameter>> tables_;
};
